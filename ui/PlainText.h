#pragma once
// Names, questions and comments of a knowledge base are data: a task called
// "<img src=...>Задача" shows exactly that. Read as markup, such a name would be drawn styled,
// and a picture in it would make the toolkit open the file it names, which blocks the
// window for good when the file is a pipe nobody writes or a device that never ends.
//
// Labels that show data are set to plain text where they are made; tool tips have no such
// setting (the toolkit takes any tool tip that looks like markup for rich text), so every
// tool tip that carries data goes through plainToolTip().

#include <QString>

namespace ui {

// The tool tip that shows `text` as it stands, line by line: unchanged where the toolkit would
// show it as plain text anyway, otherwise escaped and kept on its lines.
QString plainToolTip(const QString &text);

}  // namespace ui
