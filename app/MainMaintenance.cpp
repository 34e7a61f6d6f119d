// The main window's upkeep commands: the database location, the paths and the launch of the
// two outside programs, and packing the tables.

#include "app/MainMenu.h"

#include "maintenance/Launch.h"
#include "maintenance/PackFile.h"
#include "maintenance/PathInt.h"
#include "maintenance/PathWin.h"
#include "maintenance/SelDB.h"

using app::Command;

void TForm1::connectMaintenance()
{
    // The paths of the outside programs, as the settings file holds them when the window starts.
    maintenance::AppPaths::current() = maintenance::AppPaths::fromSettings();
    handle(Command::DbPath, [this] {
        // The new location takes effect at the next start: the program ends here.
        if (maintenance::SelectDatabase(this))
            close();
    });
    handle(Command::OrmixPath, [this] { maintenance::ShowPathWin(this); });
    handle(Command::IntPath, [this] { maintenance::ShowPathInt(this); });
    handle(Command::Pack, [this] { maintenance::ShowPackFile(this); });
    handle(Command::Ormix, [this] { maintenance::LaunchOrmix(this); });
    handle(Command::Internet, [this] { maintenance::LaunchInternet(this); });
}
