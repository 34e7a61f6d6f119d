/*
 * Provides the program's prompts. instance() hands out the service a test installed, or else one
 * DialogPrompts made on first use. DialogPrompts shows every message through showMessage(), which
 * normalises line breaks with shownText() and shows the text as plain text. ScriptedPrompts
 * records each message and takes its answers and file names from its queues.
 */
#include "ui/Prompts.h"

#include "ui/Modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {
// One pointer in a function-local static, shared by install() and instance(); it is not owned.
Prompts *&installed()
{
    static Prompts *p = nullptr;
    return p;
}

QString title() { return QApplication::applicationName(); }

}  // namespace

Prompts &Prompts::instance()
{
    static DialogPrompts dialogs;
    return installed() ? *installed() : dialogs;
}

void Prompts::install(Prompts *prompts) { installed() = prompts; }

QString shownText(const QString &text)
{
    // Order matters: '\n\r' and '\r\n' collapse to one line feed before a lone carriage return
    // becomes a line feed. Done the other way round, 'A\n\rB' would become 'A\n\nB', an empty line
    // between the names.
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

namespace {

// A message box whose text is shown as it stands: the messages name records, and a name is
// data, never markup (the box would otherwise read a name that looks like markup as rich text).
QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title(), shownText(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    execModal(&box);
    // A box closed without any button gives NoButton, which ask() reads as No.
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

}  // namespace

bool DialogPrompts::ask(QWidget *parent, const QString &text)
{
    return showMessage(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void DialogPrompts::info(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogPrompts::warning(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogPrompts::error(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString DialogPrompts::openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString DialogPrompts::saveFile(QWidget *parent, const QString &caption, const QString &filter,
                                const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // Returns the first selected file on acceptance and an empty string on cancel; the dialog adds
    // the default suffix to a name typed without one.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString DialogPrompts::chooseDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool ScriptedPrompts::ask(QWidget *, const QString &text)
{
    // The question is recorded before it is answered, so texts() lists it even when the queue is
    // empty and the answer is No.
    said.append({Kind::Ask, text});
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompts::nextFile()
{
    // One queue serves openFile, saveFile and chooseDirectory in call order; once it runs out,
    // each dialog reads as cancelled.
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Said &s : said)
        out << s.text;
    return out;
}

QStringList ScriptedPrompts::texts(Kind kind) const
{
    QStringList out;
    for (const Said &s : said)
        if (s.kind == kind)
            out << s.text;
    return out;
}

}  // namespace ui
