/*
 * Builds the report window's layout: the pane takes all spare height above a row of buttons. The
 * optional print button hands the pane and the stored title to printReport().
 */
#include "ui/ReportDialog.h"

#include "ui/Guard.h"
#include "ui/Print.h"
#include "ui/ReportPane.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

ReportDialog::ReportDialog(QWidget *parent) : QDialog(parent)
{
    build({});
}

ReportDialog::ReportDialog(QWidget *parent, const QString &printCaption, const QString &documentTitle)
    : QDialog(parent), documentTitle_(documentTitle)
{
    build(printCaption);
}

void ReportDialog::build(const QString &printCaption)
{
    rows_ = new QVBoxLayout(this);
    pane_ = new ReportPane(this);
    pane_->setObjectName(QStringLiteral("RichEdit1"));
    // Long lines wrap to the window's width: such a view has a vertical scroll bar only.
    pane_->setWordWrap(true);
    pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->addWidget(pane_, 1);

    buttonRow_ = new QHBoxLayout;
    // An empty caption leaves print_ null, which is how printButton() and the stretch below tell
    // the two layouts apart.
    if (!printCaption.isEmpty()) {
        print_ = new QPushButton(printCaption, this);
        print_->setObjectName(QStringLiteral("BitBtnPrint"));
        // Print does not become the default button on focus, so Enter still reaches OK.
        print_->setAutoDefault(false);
        buttonRow_->addWidget(print_);
        ui::connectGuarded(print_, &QPushButton::clicked, this, [this] { BitBtnPrintClick(); });
    }
    buttonRow_->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    ok_->setDefault(true);
    buttonRow_->addWidget(ok_);
    // Stretches on both sides centre a lone OK; with print, the single stretch pushes print left
    // and OK right.
    if (!print_)
        buttonRow_->addStretch(1);
    rows_->addLayout(buttonRow_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void ReportDialog::BitBtnPrintClick()
{
    printReport(this, *pane_, documentTitle_);
}

}  // namespace ui
