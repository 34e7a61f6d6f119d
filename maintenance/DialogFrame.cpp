/*
 * The maintenance dialogs share two helpers. fixDialogSize enlarges a designed size to the
 * layout's minimum and then locks it, fully or in height only. centreOnScreen moves a dialog's
 * frame to the centre of its screen's available area.
 */
#include "maintenance/DialogFrame.h"


#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace maintenance {

void fixDialogSize(QDialog *dialog, QSize designed, bool widthOnly)
{
    dialog->resize(designed);
    if (QLayout *layout = dialog->layout()) {
        // Activating the layout first makes totalMinimumSize reflect the children. For example, a
        // designed size of 374×146 with a layout minimum of 400×120 becomes 400×146.
        layout->activate();
        dialog->resize(designed.expandedTo(layout->totalMinimumSize()));
    }
    if (widthOnly) {
        dialog->setMinimumWidth(dialog->width());
        dialog->setFixedHeight(dialog->height());
    } else {
        dialog->setFixedSize(dialog->size());
    }
    dialog->setSizeGripEnabled(false);
}

void centreOnScreen(QWidget *dialog)
{
    // Without a screen of its own the dialog uses the primary screen; if there is none at all, it
    // stays where it is.
    QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

}  // namespace maintenance
