#pragma once
// Presentation computed from a cell, kept out of the SQL and out of the forms: item delegates
// that show a stored code as its name, and a proxy that sets the rows of one kind in bold.
// The model underneath keeps the stored values, so sorting and locating work on them.

#include <QIdentityProxyModel>
#include <QStyledItemDelegate>

#include <functional>

namespace ui {

// A column whose stored value is shown as a text computed from it (a code as its name, a flag
// as "Да" or "Нет"). An empty cell reads as the number 0.
class TextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Text = std::function<QString(const QVariant &value)>;
    TextDelegate(Text text, QObject *parent);

    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    Text text_;
};

// The relation column of the conditions grids: the code of TCONDITION.NOTEQUAL shown as its
// RelationNames entry ("?" for a code outside the table).
class RelationDelegate : public TextDelegate {
    Q_OBJECT
public:
    explicit RelationDelegate(QObject *parent);
};

// The complexity code of TFACT.COMPLEX as its ComplexityNames entry.
class ComplexityDelegate : public TextDelegate {
    Q_OBJECT
public:
    explicit ComplexityDelegate(QObject *parent);
};

// A flag column as "Да" or "Нет"; `yesWhen` tells which stored numbers read "Да".
class YesNoDelegate : public TextDelegate {
    Q_OBJECT
public:
    YesNoDelegate(std::function<bool(qint64)> yesWhen, QObject *parent);
};

// A column set in bold (the record numbers of the rules and metarules lists).
class BoldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// Sets in bold the rows of a RecordModel whose field passes a test (the goal entity's row).
class BoldRowsProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    BoldRowsProxy(const QString &field, std::function<bool(const QVariant &)> bold, QObject *parent);

    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString field_;
    std::function<bool(const QVariant &)> bold_;
};

}  // namespace ui
