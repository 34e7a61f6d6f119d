#pragma once
// The frame the maintenance dialogs share: a designed client size that grows where the
// font needs more room, a fixed border, and a place in the middle of the screen.

#include <QDialog>

namespace maintenance {

// Gives the dialog its designed size (at least what its layout needs) and fixes it; with
// widthOnly the width stays changeable.
void fixDialogSize(QDialog *dialog, QSize designed, bool widthOnly = false);

// Puts the dialog in the middle of the screen it is shown on.
void centreOnScreen(QWidget *dialog);

}  // namespace maintenance
