#include "platform/sql/OracleDialect.h"

#include "platform/core/KtError.h"
#include "platform/sql/SqlTokenizer.h"
#include "platform/text/Regional.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <QRegularExpression>

#include <functional>
#include <initializer_list>

namespace platform::sql::oracle {

namespace {

// ---- small token helpers ----

int wordCount(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return int(text.split(blanks, Qt::SkipEmptyParts).size());
}

bool isWordIn(const Tokens& t, int i, std::initializer_list<const char16_t*> words)
{
    if (i < 0 || i >= t.size() || t[i].kind != TokenKind::Word)
        return false;
    for (const char16_t* w : words)
        if (t[i].isWord(QStringView(w)))
            return true;
    return false;
}

bool isPunctAt(const Tokens& t, int i, QStringView p)
{
    return i >= 0 && i < t.size() && t[i].isPunct(p);
}

// A literal left open makes the statement meaningless: refuse it before anything runs.
void requireClosedLiterals(const Tokens& t, const char* routine)
{
    for (const Token& tok : t)
        if (tok.kind == TokenKind::String && tok.unterminated)
            throw KtError(kErrInvalidArgument,
                          QStringLiteral("Invalid procedure call or argument: a quoted literal is not closed"),
                          QStringLiteral("DB_Dll"), QString::fromLatin1(routine));
}

// The token that ends the query starting at `from`: the ")" closing the parenthesis it
// stands in, a ";" at its own level, or the end.
int queryEnd(const Tokens& t, int from)
{
    int depth = 0;
    for (int i = from; i < t.size(); ++i) {
        if (t[i].isPunct(u"("))
            ++depth;
        else if (t[i].isPunct(u")")) {
            if (depth == 0)
                return i;
            --depth;
        } else if (depth == 0 && t[i].isPunct(u";"))
            return i;
    }
    return int(t.size());
}

// First word of `words` standing at the query's own level in [from, to), or -1.
int findTopLevel(const Tokens& t, int from, int to, std::initializer_list<const char16_t*> words)
{
    int depth = 0;
    for (int i = from; i < to; ++i) {
        if (t[i].isPunct(u"("))
            ++depth;
        else if (t[i].isPunct(u")"))
            --depth;
        else if (depth == 0 && isWordIn(t, i, words))
            return i;
    }
    return -1;
}

bool hasClause(const Tokens& t, int from, int to, const char16_t* first)
{
    for (int i = from; i < to;) {
        const int at = findTopLevel(t, i, to, {first});
        if (at < 0)
            return false;
        if (isWordIn(t, nextSignificant(t, at + 1), {u"BY"}))
            return true;
        i = at + 1;
    }
    return false;
}

// Rewrites every token through `f`, which appends to the output and returns the index
// of the last token it consumed.
QString rewriteTokens(const QString& sql, const std::function<int(const Tokens&, int, QString&)>& f)
{
    const Tokens t = tokenize(sql);
    QString out;
    for (int i = 0; i < t.size(); ++i)
        i = f(t, i, out);
    return out;
}

// A function name followed by its "(" (blanks allowed between).
bool isCall(const Tokens& t, int i, const char16_t* name)
{
    return isWordIn(t, i, {name}) && isPunctAt(t, nextSignificant(t, i + 1), u"(");
}

// ---- table hints ----

// SQL Server's lock hint "WITH (NOLOCK)" after a table: Oracle has no table hints and refuses
// the whole statement, and its readers never wait for writers anyway. Dropped, blanks kept.
QString tableHints(const QString& sql)
{
    return rewriteTokens(sql, [](const Tokens& t, int i, QString& out) {
        if (isWordIn(t, i, {u"WITH"})) {
            const int open = nextSignificant(t, i + 1);
            if (isPunctAt(t, open, u"(")) {
                const int hint = nextSignificant(t, open + 1);
                const int close = nextSignificant(t, hint + 1);
                if (isWordIn(t, hint, {u"NOLOCK"}) && isPunctAt(t, close, u")"))
                    return close;
            }
        }
        out += t[i].text;
        return i;
    });
}

// ---- rule 1: row limit ----

struct RowLimit {
    int select = -1;     // the SELECT token
    int top = -1;        // the TOP token
    int bodyStart = -1;  // first token after the count
    int last = -1;       // last significant token of the query
    int end = -1;        // token that ends the query
    QString count;
    bool wrap = false;   // ordering, grouping or DISTINCT: limit the rows after them
    int where = -1;
};

bool isWholeNumber(const Token& tok)
{
    if (tok.kind != TokenKind::Number)
        return false;
    for (QChar c : tok.text)
        if (!c.isDigit())
            return false;
    return true;
}

// Reads SELECT [DISTINCT|ALL] TOP n / TOP (n) at `s`; false for any other form (TOP n
// PERCENT, WITH TIES, a variable count, a set operation), which is left as written.
bool readRowLimit(const Tokens& t, int s, RowLimit& r)
{
    if (!isWordIn(t, s, {u"SELECT"}))
        return false;
    int i = nextSignificant(t, s + 1);
    const bool distinct = isWordIn(t, i, {u"DISTINCT"});
    if (distinct || isWordIn(t, i, {u"ALL"}))
        i = nextSignificant(t, i + 1);
    if (!isWordIn(t, i, {u"TOP"}))
        return false;
    r.select = s;
    r.top = i;
    int c = nextSignificant(t, i + 1);
    int afterCount = -1;
    if (c < t.size() && isWholeNumber(t[c])) {
        r.count = t[c].text;
        afterCount = c + 1;
    } else if (isPunctAt(t, c, u"(")) {
        const int n = nextSignificant(t, c + 1);
        const int close = nextSignificant(t, n + 1);
        if (n >= t.size() || !isWholeNumber(t[n]) || !isPunctAt(t, close, u")"))
            return false;
        r.count = t[n].text;
        afterCount = close + 1;
    } else {
        return false;
    }
    r.bodyStart = nextSignificant(t, afterCount);
    r.end = queryEnd(t, s + 1);
    if (r.bodyStart >= r.end || isWordIn(t, r.bodyStart, {u"PERCENT", u"WITH"}))
        return false;
    if (findTopLevel(t, r.bodyStart, r.end, {u"UNION", u"INTERSECT", u"EXCEPT", u"MINUS"}) >= 0)
        return false;
    r.last = prevSignificant(t, r.end);
    r.wrap = distinct || hasClause(t, r.bodyStart, r.end, u"ORDER") || hasClause(t, r.bodyStart, r.end, u"GROUP")
             || findTopLevel(t, r.bodyStart, r.end, {u"HAVING"}) >= 0;
    r.where = findTopLevel(t, r.bodyStart, r.end, {u"WHERE"});
    return true;
}

// TOP n becomes a ROWNUM limit. ROWNUM is numbered before ORDER BY, GROUP BY and DISTINCT
// are applied, so a query with any of them is limited from outside.
QString limitRows(QString sql)
{
    for (;;) {
        const Tokens t = tokenize(sql);
        RowLimit r;
        bool found = false;
        // the last TOP first: rewriting it leaves the queries around it as they were
        for (int s = int(t.size()) - 1; s >= 0 && !found; --s)
            found = readRowLimit(t, s, r);
        if (!found)
            return sql;

        const QString head = join(t, r.select, r.top);  // "SELECT " or "SELECT DISTINCT "
        const QString limit = QStringLiteral("ROWNUM <= ") + r.count;
        QString query;
        if (r.wrap) {
            query = QStringLiteral("SELECT * FROM (") + head + join(t, r.bodyStart, r.last + 1)
                    + QStringLiteral(") WHERE ") + limit;
        } else if (r.where >= 0) {
            const int cond = nextSignificant(t, r.where + 1);
            // AND binds tighter than OR: keep the limit on the whole condition
            if (findTopLevel(t, cond, r.last + 1, {u"OR"}) >= 0)
                query = head + join(t, r.bodyStart, cond) + u'(' + join(t, cond, r.last + 1) + QStringLiteral(") AND ")
                        + limit;
            else
                query = head + join(t, r.bodyStart, r.last + 1) + QStringLiteral(" AND ") + limit;
        } else {
            query = head + join(t, r.bodyStart, r.last + 1) + QStringLiteral(" WHERE ") + limit;
        }
        sql = join(t, 0, r.select) + query + join(t, r.last + 1, int(t.size()));
    }
}

// ---- rules 2 to 10 ----

bool onlyBlanks(const Token& tok)
{
    for (QChar c : tok.text)
        if (c != u' ')
            return false;
    return true;
}

// " LEN(" with up to four blanks before the parenthesis; a blank must stand before LEN.
QString lengthFunction(const QString& sql)
{
    return rewriteTokens(sql, [](const Tokens& t, int i, QString& out) {
        if (t[i].isWord(u"LEN") && i > 0 && t[i - 1].kind == TokenKind::Space && t[i - 1].text.endsWith(u' ')) {
            int j = i + 1;
            if (j < t.size() && t[j].kind == TokenKind::Space && onlyBlanks(t[j]) && t[j].text.size() <= 4)
                ++j;
            if (isPunctAt(t, j, u"(")) {
                out += QStringLiteral("LENGTH");
                return j - 1;
            }
        }
        out += t[i].text;
        return i;
    });
}

QString bracketNames(const QString& sql)
{
    return rewriteTokens(sql, [](const Tokens& t, int i, QString& out) {
        const Token& tok = t[i];
        if (tok.kind == TokenKind::QuotedIdent && tok.text.startsWith(u'[')) {
            if (tok.unterminated) {
                out += u'"' + tok.text.mid(1);
            } else {
                QString name = identName(tok);
                name.replace(u'"', QStringLiteral("\"\""));
                out += u'"' + name + u'"';
            }
        } else {
            out += tok.text;
        }
        return i;
    });
}

// A whole literal that reads as a date under the regional settings (day first): d/m/yyyy
// or d/m/yy, optionally followed by a time h:mm or h:mm:ss, read by the regional reader
// (its two-digit year window included). A time alone, a day and month without a year, or
// a code of digits is not a date here.
struct LiteralDate {
    QDate date;
    QTime time;  // null for a date alone
};

LiteralDate readDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{1,2}/\\d{1,2}/(?:\\d{2}|\\d{4})( +\\d{1,2}:\\d{2}(?::\\d{2})?)?\\z"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDateTime d = platform::regional::parseDateTime(text);
    if (!d.isValid() || d.date().year() < 100)
        return {};
    return {d.date(), m.capturedLength(1) == 0 ? QTime() : d.time()};
}

QString dateLiterals(const QString& sql)
{
    return rewriteTokens(sql, [](const Tokens& t, int i, QString& out) {
        const Token& tok = t[i];
        if (tok.kind == TokenKind::String && tok.text.startsWith(u'\'')) {
            const LiteralDate d = readDate(stringValue(tok));
            const int open = prevSignificant(t, i);
            const bool inToDate = isPunctAt(t, open, u"(") && isWordIn(t, prevSignificant(t, open), {u"TO_DATE"});
            if (d.date.isValid() && !inToDate) {
                const QString day = d.date.toString(QStringLiteral("dd/MM/yyyy"));
                // DD/MM/YYYY alone would drop the time of a date-time
                if (d.time.isValid())
                    out += QStringLiteral("TO_DATE('") + day + u' ' + d.time.toString(QStringLiteral("HH:mm:ss"))
                           + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')");
                else
                    out += QStringLiteral("TO_DATE('") + day + QStringLiteral("','DD/MM/YYYY')");
                return i;
            }
        }
        out += tok.text;
        return i;
    });
}

// CHARINDEX(needle, haystack[, start]) is INSTR(haystack, needle[, start]).
QString positionFunction(QString sql)
{
    for (;;) {
        const Tokens t = tokenize(sql);
        int at = -1;
        for (int i = 0; i < t.size() && at < 0; ++i)
            if (isCall(t, i, u"CHARINDEX"))
                at = i;
        if (at < 0)
            return sql;
        const int open = nextSignificant(t, at + 1);
        const int close = matchParen(t, open);
        const auto args = splitArguments(t, open);
        QString call;
        int resume = at + 1;
        if (close > 0 && args.size() >= 2) {
            call = QStringLiteral("InStr(") + join(t, args[1].first, args[1].second).trimmed() + QStringLiteral(", ")
                   + join(t, args[0].first, args[0].second).trimmed();
            for (int a = 2; a < args.size(); ++a)
                call += QStringLiteral(", ") + join(t, args[a].first, args[a].second).trimmed();
            call += u')';
            resume = close + 1;
        } else {
            call = QStringLiteral("InStr");
        }
        sql = join(t, 0, at) + call + join(t, resume, int(t.size()));
    }
}

// CONVERT(NVARCHAR, x ...) (with a length or MAX too) and CONVERT(INT, x), and DECIMAL or
// NUMERIC with their precision (a CAST to NUMBER); other target types have no known form.
QString conversions(const QString& sql)
{
    QHash<int, QString> antesDelCierre;  // a CAST's closing ")" and what goes before it
    return rewriteTokens(sql, [&antesDelCierre](const Tokens& t, int i, QString& out) {
        if (const auto c = antesDelCierre.constFind(i); c != antesDelCierre.cend()) {
            out += *c;
            out += t[i].text;
            return i;
        }
        if (isCall(t, i, u"CONVERT")) {
            const int open = nextSignificant(t, i + 1);
            const int type = nextSignificant(t, open + 1);
            int typeEnd = type;
            int comma = nextSignificant(t, type + 1);
            if (isPunctAt(t, comma, u"(")) {
                typeEnd = queryEnd(t, comma + 1);
                comma = typeEnd < t.size() ? nextSignificant(t, typeEnd + 1) : int(t.size());
            }
            if (isPunctAt(t, comma, u",")) {
                if (isWordIn(t, type, {u"NVARCHAR"})) {
                    out += QStringLiteral("TO_CHAR(");
                    return comma;
                }
                if (isWordIn(t, type, {u"INT"}) && typeEnd == type) {
                    out += QStringLiteral("TO_NUMBER(");
                    return comma;
                }
                const int close = queryEnd(t, open + 1);
                if (isWordIn(t, type, {u"DECIMAL", u"NUMERIC"}) && close < t.size()) {
                    antesDelCierre.insert(close, QStringLiteral(" AS NUMBER") + join(t, type + 1, typeEnd + 1).trimmed());
                    out += QStringLiteral("CAST(");
                    return comma;
                }
            }
        }
        out += t[i].text;
        return i;
    });
}

// Oracle stores '' as NULL: from the first WHERE on, "= ''" is a NULL test.
QString emptyTextTests(const QString& sql)
{
    int where = -1;
    return rewriteTokens(sql, [&where](const Tokens& t, int i, QString& out) {
        if (where < 0 && t[i].isWord(u"WHERE"))
            where = i;
        if (where >= 0 && t[i].isPunct(u"=")) {
            int lit = i + 1;
            if (lit < t.size() && t[lit].kind == TokenKind::Space)
                ++lit;
            if (lit < t.size() && t[lit].kind == TokenKind::String && t[lit].text == QLatin1String("''")) {
                if (i == 0 || t[i - 1].kind != TokenKind::Space)
                    out += u' ';
                out += QStringLiteral("IS NULL");
                const int next = lit + 1;
                if (next < t.size() && t[next].kind != TokenKind::Space && t[next].kind != TokenKind::Punct)
                    out += u' ';
                return lit;
            }
        }
        out += t[i].text;
        return i;
    });
}

// Style 103 given as the format argument of a TO_CHAR call.
QString dateStyle103(const QString& sql)
{
    return rewriteTokens(sql, [](const Tokens& t, int i, QString& out) {
        if (t[i].kind == TokenKind::Number && t[i].text == QLatin1String("103")) {
            int depth = 0;
            int open = -1;
            for (int j = i - 1; j >= 0 && open < 0; --j) {
                if (t[j].isPunct(u")"))
                    ++depth;
                else if (t[j].isPunct(u"(") && depth-- == 0)
                    open = j;
            }
            if (open >= 0 && isWordIn(t, prevSignificant(t, open), {u"TO_CHAR"})) {
                const auto args = splitArguments(t, open);
                for (int a = 1; a < args.size(); ++a)
                    if (nextSignificant(t, args[a].first) == i && prevSignificant(t, args[a].second) == i) {
                        out += QStringLiteral("'DD/MM/YYYY'");
                        return i;
                    }
            }
        }
        out += t[i].text;
        return i;
    });
}

QString renameFunction(const QString& sql, const char16_t* from, const QString& to)
{
    return rewriteTokens(sql, [from, &to](const Tokens& t, int i, QString& out) {
        out += isCall(t, i, from) ? to : t[i].text;
        return i;
    });
}

// ---- the batch ----

enum class Start { None, Begin, Commit, Rollback, IfNotExists, Other };

bool isGoSeparator(const Tokens& t, int i)
{
    return t[i].isWord(u"GO") && (i == 0 || t[i - 1].isTrivia()) && (i + 1 == t.size() || t[i + 1].isTrivia());
}

// Whether a statement of the batch begins at the word at `i` (at the outer level).
// The same words inside a statement (GRANT INSERT, UPDATE ON; ON DELETE CASCADE; AFTER
// INSERT; CREATE OR ALTER; ALTER TABLE … DROP COLUMN) begin nothing.
Start statementStart(const Tokens& t, int i)
{
    if (t[i].kind != TokenKind::Word)
        return Start::None;
    const int prev = prevSignificant(t, i);
    if (isPunctAt(t, prev, u",")
        || isWordIn(t, prev, {u"ON", u"OR", u"GRANT", u"REVOKE", u"AFTER", u"BEFORE", u"FOR", u"OF"}))
        return Start::None;
    const int next = nextSignificant(t, i + 1);
    if (isWordIn(t, i, {u"INSERT", u"DELETE", u"UPDATE", u"CREATE", u"GRANT"}))
        return Start::Other;
    if (isWordIn(t, i, {u"DROP", u"ALTER"}))
        return isWordIn(t, next, {u"COLUMN", u"CONSTRAINT"}) ? Start::None : Start::Other;
    if (t[i].isWord(u"BEGIN"))
        return isWordIn(t, next, {u"TRANS", u"TRANSACTION"}) ? Start::Begin : Start::None;
    if (t[i].isWord(u"SET"))
        return isWordIn(t, next, {u"TRANSACTION"}) ? Start::Begin : Start::None;
    if (t[i].isWord(u"COMMIT"))
        return Start::Commit;
    if (t[i].isWord(u"ROLLBACK"))
        return Start::Rollback;
    if (t[i].isWord(u"IF")) {
        if (isWordIn(t, next, {u"EXIST", u"EXISTS"}))
            return Start::Other;
        if (isWordIn(t, next, {u"NOT"}) && isWordIn(t, nextSignificant(t, next + 1), {u"EXIST", u"EXISTS"}))
            return Start::IfNotExists;
    }
    return Start::None;
}

// The INSERT that an IF NOT EXISTS (…) at `i` guards, or -1.
int guardedInsert(const Tokens& t, int i)
{
    const int open = nextSignificant(t, nextSignificant(t, nextSignificant(t, i + 1) + 1) + 1);
    const int close = matchParen(t, open);
    if (close < 0)
        return -1;
    const int ins = nextSignificant(t, close + 1);
    return isWordIn(t, ins, {u"INSERT"}) ? ins : -1;
}

struct Piece {
    int from = 0;
    int to = 0;
    Start kind = Start::None;
    int insert = -1;  // for IF NOT EXISTS: the guarded INSERT
};

class BatchText {
public:
    explicit BatchText(const QString& batch)
    {
        // SET NOCOUNT ON/OFF means nothing to Oracle
        const Tokens all = tokenize(batch);
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].isWord(u"SET")) {
                const int a = nextSignificant(all, i + 1);
                const int b = nextSignificant(all, a + 1);
                if (isWordIn(all, a, {u"NOCOUNT"}) && isWordIn(all, b, {u"ON", u"OFF"})) {
                    i = b;
                    continue;
                }
            }
            t.append(all[i]);
        }
    }

    // Statement text: line breaks and comments become blanks (a line comment would
    // otherwise swallow what follows once the lines are joined); literals stay as written.
    QString text(int from, int to) const
    {
        QString out;
        for (int i = from; i < to; ++i) {
            if (t[i].kind == TokenKind::Comment)
                out += u' ';
            else if (t[i].kind == TokenKind::Space)
                out += QString(t[i].text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ');
            else
                out += t[i].text;
        }
        return out.trimmed();
    }

    // The significant words of [from, to), upper case.
    QStringList words(int from, int to) const
    {
        QStringList out;
        for (int i = from; i < to; ++i)
            if (!t[i].isTrivia())
                out.append(t[i].upper());
        return out;
    }

    QList<Piece> pieces() const
    {
        QList<Piece> out;
        Piece cur;
        bool open = false;
        int noCut = -1;
        int depth = 0;
        auto close = [&](int at) {
            if (open) {
                cur.to = at;
                out.append(cur);
            }
            open = false;
        };
        for (int i = 0; i < t.size(); ++i) {
            if (t[i].isPunct(u"(")) {
                ++depth;
                continue;
            }
            if (t[i].isPunct(u")")) {
                depth = std::max(0, depth - 1);
                continue;
            }
            if (depth > 0)
                continue;
            if (t[i].isPunct(u";") || isGoSeparator(t, i)) {
                close(i);
                continue;
            }
            if (i == noCut)
                continue;
            const Start kind = statementStart(t, i);
            if (kind == Start::None)
                continue;
            close(i);
            cur = Piece{i, i, kind, -1};
            open = true;
            if (kind == Start::IfNotExists)
                noCut = cur.insert = guardedInsert(t, i);
        }
        close(int(t.size()));
        return out;
    }

    // IF NOT EXISTS (q) INSERT … as one statement that keeps its guard:
    // INSERT … SELECT <values> FROM DUAL WHERE NOT EXISTS (q) (one SELECT per row, joined
    // by UNION ALL), or, for INSERT … SELECT, the guard joined to that SELECT's condition.
    // Empty when the statement has neither form.
    QString guardedInsertStatement(const Piece& p) const
    {
        const int open = nextSignificant(t, nextSignificant(t, nextSignificant(t, p.from + 1) + 1) + 1);
        const QString guard = QStringLiteral("NOT EXISTS ") + text(open, matchParen(t, open) + 1);
        // INSERT [INTO] name [(columns)] then VALUES or SELECT
        int k = nextSignificant(t, p.insert + 1);
        while (k < p.to && !isPunctAt(t, k, u"(") && !isWordIn(t, k, {u"VALUES", u"SELECT"}))
            k = nextSignificant(t, k + 1);
        if (isPunctAt(t, k, u"(")) {
            const int close = matchParen(t, k);
            if (close < 0)
                return {};
            k = nextSignificant(t, close + 1);
        }
        if (k >= p.to)
            return {};
        const QString insertInto = text(p.insert, k);
        if (t[k].isWord(u"VALUES")) {
            QStringList rows;
            for (int r = nextSignificant(t, k + 1); r < p.to;) {
                const int close = matchParen(t, r);
                if (close < 0 || close >= p.to)
                    return {};
                rows << QStringLiteral("SELECT ") + text(r + 1, close) + QStringLiteral(" FROM DUAL WHERE ") + guard;
                r = nextSignificant(t, close + 1);
                if (r < p.to && !isPunctAt(t, r, u","))
                    return {};
                if (r < p.to)
                    r = nextSignificant(t, r + 1);
            }
            if (rows.isEmpty())
                return {};
            return insertInto + u' ' + rows.join(QStringLiteral(" UNION ALL "));
        }
        if (!t[k].isWord(u"SELECT"))
            return {};
        if (findTopLevel(t, k, p.to, {u"UNION", u"INTERSECT", u"EXCEPT", u"MINUS"}) >= 0)
            return insertInto + QStringLiteral(" SELECT * FROM (") + text(k, p.to) + QStringLiteral(") WHERE ") + guard;
        // the guard does not depend on the row: it joins the WHERE clause, before any
        // grouping or ordering
        const int tail = findTopLevel(t, k, p.to, {u"GROUP", u"HAVING", u"ORDER"});
        const int condEnd = tail < 0 ? p.to : tail;
        const QString rest = tail < 0 ? QString() : u' ' + text(tail, p.to);
        const int where = findTopLevel(t, k, condEnd, {u"WHERE"});
        if (where < 0)
            return text(p.insert, condEnd) + QStringLiteral(" WHERE ") + guard + rest;
        return text(p.insert, where) + QStringLiteral(" WHERE (") + text(where + 1, condEnd) + QStringLiteral(") AND ")
               + guard + rest;
    }

    const Tokens& tokens() const { return t; }

private:
    Tokens t;
};

// What only SQL Server understands: SET NOCOUNT and the IF NOT EXISTS guard.
bool onlySqlServer(const QString& sql)
{
    const Tokens t = tokenize(sql);
    for (int i = 0; i < t.size(); ++i) {
        const int next = nextSignificant(t, i + 1);
        if (t[i].isWord(u"SET") && isWordIn(t, next, {u"NOCOUNT"}))
            return true;
        if (t[i].isWord(u"IF") && isWordIn(t, next, {u"NOT"})
            && isWordIn(t, nextSignificant(t, next + 1), {u"EXIST", u"EXISTS"}))
            return true;
    }
    return false;
}

bool isTransactionCall(const QStringList& w, const QString& first, bool nameOptional)
{
    if (w.isEmpty() || w[0] != first)
        return false;
    if (w.size() == 1)
        return nameOptional;
    return w.size() == 2 && (w[1] == QLatin1String("TRANS") || w[1] == QLatin1String("TRANSACTION"));
}

}  // namespace

QString rewriteStatement(const QString& sql)
{
    if (wordCount(sql) <= 1)
        return sql.toUpper() == QLatin1String("LEN") ? QStringLiteral("LENGTH") : sql;
    requireClosedLiterals(tokenize(sql), "ORACLE_Dicc");

    QString s = limitRows(tableHints(sql));
    s = lengthFunction(s);
    s = bracketNames(s);
    s = dateLiterals(s);
    s = positionFunction(s);
    s = conversions(s);
    s = emptyTextTests(s);
    s = dateStyle103(s);
    s = renameFunction(s, u"SUBSTRING", QStringLiteral("SUBSTR"));
    s = renameFunction(s, u"ISNULL", QStringLiteral("NVL"));
    return s;
}

QString adaptSelect(const QString& text)
{
    if (wordCount(text) <= 1)
        return text.toUpper() == QLatin1String("LEN") ? QStringLiteral("LENGTH") : text;
    const QString sql = tableHints(text);
    const Tokens t = tokenize(sql);
    RowLimit r;
    int select = -1;
    for (int s = 0; s < t.size() && select < 0; ++s)
        if (readRowLimit(t, s, r))
            select = s;
    if (select < 0)
        return sql;
    // The one caller's form, SELECT TOP n * FROM … without clauses, keeps its text and
    // blanks; anything else gets the general row limit.
    const bool star = isPunctAt(t, r.bodyStart, u"*") && r.select == select && !r.wrap && r.where < 0
                      && r.end == t.size() && prevSignificant(t, r.top) == select;
    if (!star)
        return limitRows(sql);
    return join(t, 0, r.top) + QStringLiteral(" * ") + join(t, r.bodyStart + 1, int(t.size()))
           + QStringLiteral(" WHERE ROWNUM <= ") + join(t, r.top + 1, r.bodyStart);
}

QList<BatchStep> planBatch(const QString& batch)
{
    const BatchText b(batch);
    requireClosedLiterals(b.tokens(), "EjecutaLoteOracle");

    QList<BatchStep> steps;
    for (const Piece& p : b.pieces()) {
        const QStringList w = b.words(p.from, p.to);
        if (p.kind == Start::Begin
            && (isTransactionCall(w, QStringLiteral("BEGIN"), false)
                || w == QStringList{QStringLiteral("SET"), QStringLiteral("TRANSACTION")})) {
            steps.append(BatchStep{BatchStep::Begin, {}});
            continue;
        }
        if (p.kind == Start::Commit && isTransactionCall(w, QStringLiteral("COMMIT"), true)) {
            steps.append(BatchStep{BatchStep::Commit, {}});
            continue;
        }
        if (p.kind == Start::Rollback && isTransactionCall(w, QStringLiteral("ROLLBACK"), true)) {
            steps.append(BatchStep{BatchStep::Rollback, {}});
            continue;
        }
        QString sql;
        if (p.kind == Start::IfNotExists && p.insert >= 0) {
            sql = b.guardedInsertStatement(p);
            if (sql.isEmpty())
                sql = b.text(p.insert, p.to);  // no single-statement form: the insert runs unguarded
        } else {
            sql = b.text(p.from, p.to);
        }
        sql = rewriteStatement(sql);
        if (sql.trimmed().isEmpty() || onlySqlServer(sql))
            continue;
        steps.append(BatchStep{BatchStep::Statement, sql});
    }
    return steps;
}

}  // namespace platform::sql::oracle
