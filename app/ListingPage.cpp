/*
 * Builds a listing page's controls: a row with two ordering radio buttons and a print button,
 * above a report pane that takes the rest of the height. The page refills the pane by calling the
 * stored builder with the checked button's id.
 */
#include "app/ListingPage.h"

#include "ui/Guard.h"
#include "ui/Print.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

// The radio ids 0 and 1 are the values the builder receives, and the first button starts checked.
// The pane stays empty until refresh() is first called.
ListingPage::ListingPage(const QString &firstOrder, const QString &secondOrder,
                         const QString &printHint, Builder builder, QWidget *parent)
    : QWidget(parent), builder_(std::move(builder))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QHBoxLayout;
    panel->setContentsMargins(4, 4, 4, 0);
    order_ = new QButtonGroup(this);
    auto *r0 = new QRadioButton(firstOrder, this);
    auto *r1 = new QRadioButton(secondOrder, this);
    order_->addButton(r0, 0);
    order_->addButton(r1, 1);
    r0->setChecked(true);
    panel->addWidget(r0);
    panel->addWidget(r1);
    panel->addStretch(1);
    print_ = new QPushButton(this);
    print_->setFlat(true);
    print_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    print_->setToolTip(printHint);
    panel->addWidget(print_);
    v->addLayout(panel);
    pane_ = new ui::ReportPane(this);
    v->addWidget(pane_, 1);

    // A switch of the ordering rebuilds the page.
    ui::connectGuarded(order_, &QButtonGroup::idClicked, this, [this] { refresh(); });
}

void ListingPage::refresh()
{
    ui::WaitCursor wait;
    pane_->setReport(builder_(order_->checkedId()));
}

// Both the question and printReport are given the page's top-level window, not the page itself.
void ListingPage::print(const QString &documentTitle)
{
    if (!ui::Prompts::instance().ask(window(), QStringLiteral("Вы уверены?")))
        return;
    ui::printReport(window(), *pane_, documentTitle);
}

}  // namespace app
