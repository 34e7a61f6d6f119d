/*
 * The completeness test window adds a labelled spin box for the combination limit to the button
 * row. The box starts from the saved setting, capped to what an int holds. The limit is written
 * back when editing finishes and again when the window closes, but only when it differs from the
 * stored value. Before the run, the window asks whether the report should be brief.
 */
#include "verification/TestRule.h"

#include "dbengine/IniFile.h"
#include "dbengine/Settings.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace verification {

namespace {
// The spin box holds an int; two thousand million combinations would take minutes anyway.
constexpr int kLargestLimit = 2000000000;
}  // namespace

TfTestRule::TfTestRule(QWidget *parent, qint64 taskId)
    : TestWindow(parent, Kind::Completeness, taskId, QStringLiteral("Печатать"))
{
    setObjectName(QStringLiteral("fTestRule"));
    setWindowTitle(QStringLiteral("Тест достаточности правил"));

    auto *label = new QLabel(QStringLiteral("Пре&дел комбинаций:"), this);
    limitBox_ = new QSpinBox(this);
    limitBox_->setObjectName(QStringLiteral("SpinLimit"));
    limitBox_->setRange(1, kLargestLimit);
    limitBox_->setGroupSeparatorShown(true);
    // The stored limit is a quint64; capping it at kLargestLimit keeps the int cast from
    // overflowing.
    limitBox_->setValue(int(std::min<quint64>(dbengine::readCombinationLimit(kDefaultCombinationLimit), kLargestLimit)));
    limitBox_->setToolTip(QStringLiteral("Больше комбинаций значений одной сущности в одной подзадаче тест не "
                                         "перебирает. Новый предел действует со следующего запуска теста."));
    label->setBuddy(limitBox_);
    // Inserted at positions 1 and 2, so the label sits right before the box it names.
    buttonRow()->insertWidget(1, label);
    buttonRow()->insertWidget(2, limitBox_);
    // The value is read again from the box when the test starts, so a new limit takes effect only
    // on a later run.
    connect(limitBox_, &QSpinBox::editingFinished, this, [this] { saveLimit(); });

    resize(516, 379);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

bool TfTestRule::brief()
{
    // Closing the question counts as No: the detailed report.
    return ui::Prompts::instance().ask(this, QStringLiteral("Краткий вывод?"));
}

quint64 TfTestRule::combinationLimit() const { return quint64(limitBox_->value()); }

void TfTestRule::saveLimit()
{
    const quint64 limit = quint64(limitBox_->value());
    // Nothing is written when the value is unchanged, so repeated editingFinished signals and the
    // close leave the settings file alone.
    if (dbengine::readCombinationLimit(kDefaultCombinationLimit) == limit)
        return;
    if (!dbengine::writeCombinationLimit(limit)) {
        // A warning the ini file layer holds for this write is shown as it is; when it has none, a
        // general message names the settings file.
        const QString refused = dbengine::IniFile::takeWarning();
        ui::Prompts::instance().warning(
            this, refused.isEmpty() ? QStringLiteral("Не удалось сохранить настройки в файле %1").arg(dbengine::settingsFile())
                                    : refused);
    }
}

void TfTestRule::done(int result)
{
    // Saved first, even when the base class only stops a running test and defers the close.
    saveLimit();
    TestWindow::done(result);
}

void ShowTestRule(QWidget *parent, qint64 taskId)
{
    TfTestRule form(parent, taskId);
    ui::execModal(&form);
}

}  // namespace verification
