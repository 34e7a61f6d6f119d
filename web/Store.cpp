/*
 * Keeps the row that ties a web token to an engine sitting, and the small queries around that row.
 * createSittingTable makes the table. insertSitting adds a row for a token from newToken();
 * readSitting finds it again. claimStep advances the step only from the exact state a page showed,
 * and setFact then records the next entity. finishSitting and touchSitting update the row in
 * place. removeIdleSittings deletes sittings whose TOUCHED time is older than a limit, together
 * with their engine rows through removeSittingRows.
 */
#include "web/Store.h"

#include "kb/Sql.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace web {

void createSittingTable(QSqlDatabase db)
{
    kb::execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TWebSitting (\n"
                                   "  TOKEN VARCHAR(64) PRIMARY KEY,\n"
                                   "  FORMKEY VARCHAR(64) NOT NULL,\n"
                                   "  SITTING_ID BIGINT NOT NULL,\n"
                                   "  STEP INTEGER NOT NULL,\n"
                                   "  FACT_ID BIGINT NOT NULL,\n"
                                   "  FINISHED INTEGER NOT NULL,\n"
                                   "  TOUCHED BIGINT NOT NULL)"));
    // The index on TOUCHED serves the age query in removeIdleSittings.
    kb::execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS TWebSitting_Touched ON TWebSitting (TOUCHED)"));
}

QString newToken()
{
    // Eight 32-bit words make 32 random bytes. toHex() turns them into 64 lowercase hexadecimal
    // digits, exactly the shape looksLikeToken accepts.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

bool looksLikeToken(const QString &text)
{
    // Anchored at both ends. Uppercase digits or any other length, 63 or 65 characters, do not
    // match.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
    return re.match(text).hasMatch();
}

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

std::optional<WebSitting> readSitting(const QString &token)
{
    kb::Query q(QStringLiteral("SELECT TOKEN, FORMKEY, SITTING_ID, STEP, FACT_ID, FINISHED, TOUCHED FROM TWebSitting "
                               "WHERE TOKEN=:P0"));
    q.setString(QStringLiteral("P0"), token);
    q.open();
    // A missing token yields no value rather than an empty sitting.
    if (q.eof())
        return std::nullopt;
    WebSitting s;
    s.token = q.asString(QStringLiteral("TOKEN"));
    s.formKey = q.asString(QStringLiteral("FORMKEY"));
    s.sitting = q.asInteger(QStringLiteral("SITTING_ID"));
    s.step = int(q.asInteger(QStringLiteral("STEP")));
    s.fact = q.asInteger(QStringLiteral("FACT_ID"));
    s.finished = q.asInteger(QStringLiteral("FINISHED")) != 0;
    s.touched = q.asInteger(QStringLiteral("TOUCHED"));
    return s;
}

void insertSitting(const WebSitting &s)
{
    kb::Query q(QStringLiteral("INSERT INTO TWebSitting (TOKEN, FORMKEY, SITTING_ID, STEP, FACT_ID, FINISHED, TOUCHED) "
                               "VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6)"));
    q.setString(QStringLiteral("P0"), s.token);
    q.setString(QStringLiteral("P1"), s.formKey);
    q.setInteger(QStringLiteral("P2"), s.sitting);
    q.setInteger(QStringLiteral("P3"), s.step);
    q.setInteger(QStringLiteral("P4"), s.fact);
    q.setInteger(QStringLiteral("P5"), s.finished ? 1 : 0);
    q.setInteger(QStringLiteral("P6"), s.touched);
    q.exec();
}

// A compare-and-set on the row. For example, a page showing step 3 and fact 17 is posted twice.
// The first post moves STEP to 4. The second finds no row with STEP=3 and gets false. A finished
// sitting can never be claimed.
bool claimStep(const QString &token, int step, qint64 fact, int newStep)
{
    kb::Query q(QStringLiteral("UPDATE TWebSitting SET STEP=:P0, TOUCHED=:P1 "
                               "WHERE TOKEN=:P2 AND STEP=:P3 AND FACT_ID=:P4 AND FINISHED=0"));
    q.setInteger(QStringLiteral("P0"), newStep);
    q.setInteger(QStringLiteral("P1"), nowSeconds());
    q.setString(QStringLiteral("P2"), token);
    q.setInteger(QStringLiteral("P3"), step);
    q.setInteger(QStringLiteral("P4"), fact);
    q.exec();
    return q.rowsAffected() == 1;
}

// Changes only the fact: the step and TOUCHED are left as they are, and it does not report whether
// a row existed.
void setFact(const QString &token, qint64 fact)
{
    kb::Query q(QStringLiteral("UPDATE TWebSitting SET FACT_ID=:P0 WHERE TOKEN=:P1"));
    q.setInteger(QStringLiteral("P0"), fact);
    q.setString(QStringLiteral("P1"), token);
    q.exec();
}

bool finishSitting(const QString &token)
{
    // Also succeeds on a sitting that is already finished, since the row still matches the token.
    kb::Query q(QStringLiteral("UPDATE TWebSitting SET FINISHED=1, TOUCHED=:P0 WHERE TOKEN=:P1"));
    q.setInteger(QStringLiteral("P0"), nowSeconds());
    q.setString(QStringLiteral("P1"), token);
    q.exec();
    return q.rowsAffected() == 1;
}

bool touchSitting(const QString &token)
{
    kb::Query q(QStringLiteral("UPDATE TWebSitting SET TOUCHED=:P0 WHERE TOKEN=:P1"));
    q.setInteger(QStringLiteral("P0"), nowSeconds());
    q.setString(QStringLiteral("P1"), token);
    q.exec();
    return q.rowsAffected() == 1;
}

void removeSittingRows(qint64 sitting)
{
    kb::Transaction tx;
    // The id is a number, so it is appended to the statement without quoting. TSitting is deleted
    // last, after the rows that refer to it.
    const QString id = QString::number(sitting);
    for (const char *table : {"questions", "TDialog", "TRFact", "TNextver", "TSitting"})
        kb::execSql(QStringLiteral("DELETE FROM %1 WHERE SITTING_ID=").arg(QLatin1String(table)) + id);
    tx.commit();
}

int removeIdleSittings(qint64 idleSeconds)
{
    // The age limit is an absolute time. For example, with now at 1 000 000 and idleSeconds at
    // 3600, sittings touched before 996 400 are listed.
    const qint64 limit = nowSeconds() - idleSeconds;
    QList<QPair<QString, qint64>> idle;
    {
        kb::Query q(QStringLiteral("SELECT TOKEN, SITTING_ID FROM TWebSitting WHERE TOUCHED<:P0"));
        q.setInteger(QStringLiteral("P0"), limit);
        q.open();
        for (; !q.eof(); q.next())
            idle.append({q.asString(QStringLiteral("TOKEN")), q.asInteger(QStringLiteral("SITTING_ID"))});
    }
    int removed = 0;
    for (const auto &[token, sitting] : idle) {
        kb::Transaction tx;
        // Touched again since it was listed (by a request to another process): it stays.
        kb::Query claim(QStringLiteral("DELETE FROM TWebSitting WHERE TOKEN=:P0 AND TOUCHED<:P1"));
        claim.setString(QStringLiteral("P0"), token);
        claim.setInteger(QStringLiteral("P1"), limit);
        claim.exec();
        // Zero rows means another request touched or removed the sitting after it was listed. It
        // is skipped without committing, and the engine rows are left alone.
        if (claim.rowsAffected() != 1)
            continue;
        removeSittingRows(sitting);
        tx.commit();
        // Counts only the sittings whose row this loop actually deleted.
        ++removed;
    }
    return removed;
}

}  // namespace web
