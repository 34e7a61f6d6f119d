#pragma once
// The location of the knowledge base: the directory the alias Kolbex points at, pointing it
// elsewhere, and the file-system helpers of the directory dialogs.

#include <QString>
#include <QStringList>

namespace maintenance {

// The directory of the alias: the text after the first "=" of its first parameter line
// (empty when there is no alias).
QString aliasPath();

// For an alias on a PostgreSQL server, the sentence naming its server and database (shown
// where the directory would be); empty for an alias on a directory.
QString aliasServerNote();

// True when the directory holds a knowledge base the program can open; throws
// dbengine::KnowledgeBaseBusy when it holds one that another connection holds for now.
bool holdsKnowledgeBase(const QString &directory);

// Points the alias at a directory: closes the session (and with it every open table of the
// program), puts "PATH=" and the directory as the first parameter line (an alias on a server
// becomes a standard alias on the directory), saves the
// configuration and opens the session again. Throws dbengine::ConfigError when the
// configuration cannot be written (the session is then opened again as it was), kb::DbError
// when the session cannot be opened again.
void applyAliasPath(const QString &directory);

// Creates the sub-directory `name` of `parent`. False when it cannot be created: it exists,
// the name is empty or not a plain name (a separator, "." or ".."), or the parent refuses.
bool createSubdirectory(const QString &parent, const QString &name);

// The roots and mount points of the file system, for the drive selector: the root first,
// then the mounted volumes in the order of their paths.
QStringList driveRoots();

}  // namespace maintenance
