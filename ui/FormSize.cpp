/*
 * Restores a form's stored size and writes its size back each time it is closed or hidden.
 * SizeKeeper is an event filter parented to the form. Its written_ flag lets a Close followed by a
 * Hide write only once, and the next Show arms it again. The size may be read from one section and
 * written to another.
 */
#include "ui/FormSize.h"

#include "dbengine/Settings.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

class SizeKeeper : public QObject {
public:
    SizeKeeper(QWidget *form, QString section) : QObject(form), form_(form), section_(std::move(section)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
            if (!written_) {
                written_ = true;
                dbengine::WriteFormSize(section_, form_->width(), form_->height());
            }
        } else if (watched == form_ && event->type() == QEvent::Show) {
            written_ = false;
        }
        // The filter never consumes an event; the form handles all of them as usual.
        return false;
    }

private:
    QWidget *form_;
    QString section_;
    bool written_ = false;
};

}  // namespace

void rememberFormSize(QWidget *form, const QString &section, const QString &writeSection)
{
    const QSize size = dbengine::ReadFormSize(section);
    // A width of 0 is taken as no stored size, and the form keeps its designed size.
    if (size.width() != 0)
        form->resize(size);
    auto *keeper = new SizeKeeper(form, writeSection.isEmpty() ? section : writeSection);
    form->installEventFilter(keeper);
}

}  // namespace ui
