#pragma once
// A listing page of the main window ("Сущности и значения", "Правила"): two orderings to choose
// from, a print button and the report pane. The page rebuilds its listing with the builder it
// was given whenever asked to or when the ordering is switched, and prints it after "Вы уверены?".

#include "kb/Report.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QPushButton;

namespace ui {
class ReportPane;
}

namespace app {

class ListingPage : public QWidget {
    Q_OBJECT
public:
    // Builds the listing in the ordering chosen (0 the first, 1 the second).
    using Builder = std::function<kb::Report(int order)>;

    ListingPage(const QString &firstOrder, const QString &secondOrder, const QString &printHint,
                Builder builder, QWidget *parent = nullptr);

    // Rebuilds the listing in the chosen ordering.
    void refresh();
    // Prints the listing under a document title, after the user agreed.
    void print(const QString &documentTitle);

    ui::ReportPane *pane() const { return pane_; }
    QButtonGroup *order() const { return order_; }
    QPushButton *printButton() const { return print_; }

private:
    Builder builder_;
    QButtonGroup *order_ = nullptr;
    QPushButton *print_ = nullptr;
    ui::ReportPane *pane_ = nullptr;
};

}  // namespace app
