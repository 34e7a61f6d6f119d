/*
 * Maps each window class of the program to a page of the HTML manual, optionally with an anchor
 * after '#'. A window is named by the address of its class's staticMetaObject, so the entries need
 * no window instances and are fixed at compile time. The rows are grouped by page: main, network,
 * consultation, knowledge, rules, meta, tests and upkeep. A list window and its editing dialogue
 * usually share one anchor, as do the two explanation windows under #why. The general test window
 * gets the tests page without an anchor, while each specific test has its own.
 */
#include "app/HelpTopics.h"

#include "app/Info.h"
#include "app/ListingPage.h"
#include "app/MainMenu.h"
#include "cases/CasesWindow.h"
#include "consultation/ConsultationPage.h"
#include "consultation/Result.h"
#include "consultation/ShowObj.h"
#include "consultation/ShowRule.h"
#include "consultation/Explanations.h"
#include "editors/EdCondPop.h"
#include "editors/EdFact.h"
#include "editors/EdMeta.h"
#include "editors/EdSubtask.h"
#include "editors/EdTopic.h"
#include "editors/Fraction.h"
#include "editors/MasterFunc.h"
#include "editors/Meta.h"
#include "editors/Obj.h"
#include "editors/Rules.h"
#include "editors/Task.h"
#include "editors/Topic.h"
#include "editors/Value.h"
#include "editors/edCond.h"
#include "editors/edRule.h"
#include "editors/edTask.h"
#include "editors/edValue.h"
#include "maintenance/AddDir.h"
#include "maintenance/BDMySQL.h"
#include "maintenance/PackFile.h"
#include "maintenance/PathInt.h"
#include "maintenance/PathWin.h"
#include "maintenance/SelDB.h"
#include "network/NetworkPage.h"
#include "network/RuleByObj.h"
#include "ui/Pict.h"
#include "verification/TestAnalysis.h"
#include "verification/TestConf.h"
#include "verification/TestLink.h"
#include "verification/TestRule.h"
#include "verification/TestWindow.h"

#include <array>

namespace app {

// The table is made once, on the first call. The returned span views that static array, so it
// stays valid for the life of the program.
std::span<const ui::HelpTopic> helpTopics()
{
    // std::to_array sizes the array from its 41 entries, so a row is added or removed here alone.
    // Each meta-object appears once, so no class is mapped to two pages.
    static const auto topics = std::to_array<ui::HelpTopic>({
        {&TForm1::staticMetaObject, "main.html"},
        {&TfInfo::staticMetaObject, "main.html#about"},
        {&network::NetworkPage::staticMetaObject, "network.html"},
        {&network::TfRuleByObj::staticMetaObject, "network.html#rules-by-entity"},
        {&consultation::ConsultationPage::staticMetaObject, "consultation.html#dialog"},
        {&TfResult::staticMetaObject, "consultation.html#results"},
        {&consultation::TfShowObj::staticMetaObject, "consultation.html#entity"},
        {&consultation::TfShowRule::staticMetaObject, "consultation.html#rule"},
        {&consultation::TfWhy::staticMetaObject, "consultation.html#why"},
        {&consultation::TfWhyNot::staticMetaObject, "consultation.html#why"},
        {&TfTopic::staticMetaObject, "knowledge.html#topics"},
        {&TfEdTopic::staticMetaObject, "knowledge.html#topics"},
        {&TFrTask::staticMetaObject, "knowledge.html#tasks"},
        {&TfEdTask::staticMetaObject, "knowledge.html#tasks"},
        {&TfFraction::staticMetaObject, "knowledge.html#subtasks"},
        {&TfEdSubtask::staticMetaObject, "knowledge.html#subtasks"},
        {&TfObj::staticMetaObject, "knowledge.html#entities"},
        {&TfEdFact::staticMetaObject, "knowledge.html#entities"},
        {&TfrValue::staticMetaObject, "knowledge.html#values"},
        {&TfedValue::staticMetaObject, "knowledge.html#values"},
        {&TfPict::staticMetaObject, "knowledge.html#pictures"},
        {&TfrmRules::staticMetaObject, "rules.html#rules"},
        {&TfedRule::staticMetaObject, "rules.html#conclusion"},
        {&TfedCondPop::staticMetaObject, "rules.html#conditions"},
        {&TfedCond::staticMetaObject, "rules.html#condition"},
        {&TfMasterFunc::staticMetaObject, "rules.html#functions"},
        {&TfrmMeta::staticMetaObject, "meta.html"},
        {&TfedMeta::staticMetaObject, "meta.html#metarule"},
        {&verification::TfTestRule::staticMetaObject, "tests.html#completeness"},
        {&verification::TfTestConf::staticMetaObject, "tests.html#consistency"},
        {&verification::TfTestLink::staticMetaObject, "tests.html#connectivity"},
        {&verification::TfTestAnalysis::staticMetaObject, "tests.html#analysis"},
        {&cases::CasesWindow::staticMetaObject, "tests.html#cases"},
        {&cases::CaseEditDialog::staticMetaObject, "tests.html#cases"},
        {&verification::TestWindow::staticMetaObject, "tests.html"},
        {&TfPackFile::staticMetaObject, "upkeep.html#packing"},
        {&TFBDMySQL::staticMetaObject, "upkeep.html#database"},
        {&TFSelDB::staticMetaObject, "upkeep.html#database"},
        {&TFAddDir::staticMetaObject, "upkeep.html#database"},
        {&TfPathWin::staticMetaObject, "upkeep.html#apps"},
        {&TfPathInt::staticMetaObject, "upkeep.html#apps"},
    });
    return topics;
}

}  // namespace app
