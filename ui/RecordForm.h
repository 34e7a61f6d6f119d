#pragma once
// The frame every list form shares, with one grid or with a master and a detail: a modal
// window with the system menu and the maximise box, its size kept in its own section of the
// settings file, "OK" (also Esc) at the bottom right. The form fills contentLayout() with its
// record panels and detail pane (ui/RecordPanel.h).

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {

class RecordForm : public QDialog {
    Q_OBJECT
public:
    QPushButton *okButton() const { return ok_; }

    // Applies the remembered size before the form first appears.
    void setVisible(bool visible) override;

protected:
    RecordForm(QWidget *parent, const QString &sizeSection);

    // Where the form's panels go, above the row with "OK".
    QVBoxLayout *contentLayout() const { return content_; }
    QHBoxLayout *bottomLayout() const { return bottom_; }

    // Runs once, when the form is first shown (inside the general error display).
    virtual void FormShow() {}
    // Runs once, when the form closes, by any way.
    virtual void FormClose() {}

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QVBoxLayout *content_;
    QHBoxLayout *bottom_;
    QPushButton *ok_;
    QString sizeSection_;
    bool sizeApplied_ = false;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace ui
