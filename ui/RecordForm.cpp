/*
 * Builds the frame of a list form: a column layout where the content area takes all spare height,
 * over a row with a right-aligned OK that accepts the dialog. It runs each subclass hook once,
 * inside guarded(): FormShow() on the first show, and FormClose() on the first done(), whichever
 * way the form closes.
 */
#include "ui/RecordForm.h"

#include "ui/EditForm.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

RecordForm::RecordForm(QWidget *parent, const QString &sizeSection) : QDialog(parent), sizeSection_(sizeSection)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    layout->addLayout(content_, 1);

    bottom_ = new QHBoxLayout;
    bottom_->setContentsMargins(6, 6, 6, 6);
    bottom_->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtnOk"));
    ok_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // Not auto-default, so OK does not become the default button when it takes focus.
    ok_->setAutoDefault(false);
    bottom_->addWidget(ok_);
    layout->addLayout(bottom_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void RecordForm::setVisible(bool visible)
{
    // The remembered size goes on before the form first appears, over its designed size.
    if (visible && !sizeApplied_) {
        // Set before the calls, so the size is applied only once, however often the form is shown
        // again.
        sizeApplied_ = true;
        fitToLayout(this);
        rememberFormSize(this, sizeSection_);
    }
    QDialog::setVisible(visible);
}

void RecordForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        guarded(this, [this] { FormShow(); });
    }
}

void RecordForm::done(int result)
{
    if (!closed_) {
        closed_ = true;
        guarded(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

}  // namespace ui
