#pragma once
// The web sittings: each consultation held through zelmora-web is an engine sitting (the
// same TSitting, questions, TDIALOG, TRFACT and TNextver rows as the workbench's), reached by
// an unguessable token instead of its number. The token's row also holds where the sitting
// stands (the step and the entity asked), so that any process over the same database can
// answer the next request, and when it was last touched, so that idle sittings can be removed.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace web {

// The table of web sittings. It is not one of the knowledge-base tables: zelmora-web adds it
// to a base it opens for writing, leaving every other row as it is, and `zelmora-cli copy`
// leaves it behind (a token is a key to a running consultation, not knowledge).
inline const QString kSittingTable = QStringLiteral("TWebSitting");

// Creates the table where it is missing (idempotent).
void createSittingTable(QSqlDatabase db);

// A new random token: 32 bytes from the system's generator, as 64 hexadecimal digits.
QString newToken();

// True when the text has the shape of a token (so that anything else is refused unread).
bool looksLikeToken(const QString &text);

struct WebSitting {
    QString token;
    QString formKey;   // carried by every form of the sitting's pages
    qint64 sitting = 0;
    int step = 0;      // answers given so far
    qint64 fact = 0;   // the entity asked now; 0 when the engine has nothing more to ask
    bool finished = false;  // ended by the user
    qint64 touched = 0;     // seconds since the epoch

    bool over() const { return finished || fact == 0; }
};

// Seconds since the epoch, as the table keeps time.
qint64 nowSeconds();

// Reads a sitting by its token; nothing when there is none.
std::optional<WebSitting> readSitting(const QString &token);

// Adds the row of a new sitting.
void insertSitting(const WebSitting &s);

// Moves a sitting from where the caller saw it (step, fact, not finished) to a new step,
// inside the caller's transaction. False when it no longer stands there (another request
// moved it first: a double submit, or a page left behind by Back): nothing is changed. The row
// stays locked to the caller's transaction on a server, so requests for one sitting run one
// after the other whichever process receives them.
bool claimStep(const QString &token, int step, qint64 fact, int newStep);
void setFact(const QString &token, qint64 fact);
// Ends a sitting; false when there is none.
bool finishSitting(const QString &token);
// Marks a sitting as used now; false when there is none. Inside a transaction it also locks
// the sitting's row until the end.
bool touchSitting(const QString &token);

// Removes the engine's rows of a sitting (its answers, rules, values, steps and the sitting),
// in one transaction.
void removeSittingRows(qint64 sitting);

// Removes the sittings untouched for longer than idleSeconds, each with all its rows, each in
// one transaction. Returns how many were removed.
int removeIdleSittings(qint64 idleSeconds);

}  // namespace web
