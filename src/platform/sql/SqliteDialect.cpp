#include "platform/sql/SqliteDialect.h"

#include "platform/sql/SqlTokenizer.h"
#include "platform/text/Regional.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <string_view>

namespace platform::sql::sqlite {

namespace {

bool isWordIn(const Token& t, std::initializer_list<const char*> words)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : words)
        if (t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isIdent(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedIdent;
}

bool isComparison(const Token& t)
{
    if (t.kind != TokenKind::Punct)
        return false;
    static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    return ops.contains(t.text);
}

// Words that cannot be a column name before a comparison.
bool isKeyword(const Token& t)
{
    return isWordIn(t, {"AND", "OR", "NOT", "WHERE", "ON", "SET", "WHEN", "THEN", "ELSE", "CASE", "END", "NULL",
                        "SELECT", "VALUES", "IN", "LIKE", "BETWEEN", "IS", "EXISTS", "HAVING"});
}

}  // namespace

// ---------------------------------------------------------------- dates

QString isoDate(const QString& value, int kind, bool* ok)
{
    if (ok)
        *ok = true;
    // The server reads an empty text as its base date.
    if (QStringView(value).trimmed().isEmpty())
        return kind == DateTime ? QStringLiteral("1900-01-01 00:00:00") : QStringLiteral("1900-01-01");
    QDate day;
    QTime time;
    if (!platform::regional::parseDateAndTime(value, &day, &time)) {
        if (ok)
            *ok = false;
        return value;
    }
    return isoText(day, time, kind == DateTime);
}

QString isoText(QDate day, QTime time, bool withTime)
{
    const int a = day.year(), m = day.month(), d = day.day();
    if (a < 1 || a > 9999)
        return withTime ? QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : day.toString(QStringLiteral("yyyy-MM-dd"));
    // Written by hand: the format parser's cost showed on every value an import binds.
    const int h = time.hour(), mi = time.minute(), se = time.second();
    const char b[19] = {char('0' + a / 1000), char('0' + a / 100 % 10), char('0' + a / 10 % 10), char('0' + a % 10), '-',
                        char('0' + m / 10), char('0' + m % 10), '-', char('0' + d / 10), char('0' + d % 10), ' ',
                        char('0' + h / 10), char('0' + h % 10), ':', char('0' + mi / 10), char('0' + mi % 10), ':',
                        char('0' + se / 10), char('0' + se % 10)};
    return QString::fromLatin1(b, withTime ? 19 : 10);
}

int columnKind(const QString& declaredType)
{
    const QString tipo = declaredType.toUpper().section(u'(', 0, 0).trimmed();
    static const QSet<QString> texts{"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT"};
    static const QSet<QString> wholes{"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT"};
    static const QSet<QString> decimals{"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY", "FLOAT", "REAL", "DOUBLE"};
    if (tipo == u"DATE")
        return DateOnly;
    if (tipo.contains(u"DATETIME") || tipo == u"TIMESTAMP")
        return DateTime;
    if (texts.contains(tipo))
        return TextColumn;
    if (wholes.contains(tipo))
        return IntegerColumn;
    if (decimals.contains(tipo))
        return DecimalColumn;
    return NotDate;
}

// ---------------------------------------------------------------- LIKE and conversions

namespace {

// Case fold of one character as KT_CI compares it.
QChar fold(QChar c)
{
    return c.toCaseFolded();
}
// The same fold on a plain ASCII byte.
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
// The same fold on a code point of the Basic Multilingual Plane.
char32_t fold(char32_t c)
{
    return c < 0x80 ? (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : QChar::toCaseFolded(c);
}

// One bracket class "[...]" starting at p[i] == '['; returns the index after its "]" and
// whether `c` belongs to it, or -1 when the bracket is not closed (then "[" is literal).
template <typename Texto, typename Car>
qsizetype matchClass(const Texto& p, qsizetype i, Car c, bool* in)
{
    qsizetype j = i + 1;
    bool negated = false;
    if (j < qsizetype(p.size()) && p[j] == Car('^')) {
        negated = true;
        ++j;
    }
    const qsizetype first = j;
    bool found = false;
    const Car fc = fold(c);
    while (j < qsizetype(p.size()) && (p[j] != Car(']') || j == first)) {
        if (j + 2 < qsizetype(p.size()) && p[j + 1] == Car('-') && p[j + 2] != Car(']')) {
            const Car lo = fold(p[j]), hi = fold(p[j + 2]);
            if ((fc >= lo && fc <= hi) || (c >= p[j] && c <= p[j + 2]))
                found = true;
            j += 3;
        } else {
            if (fold(p[j]) == fc)
                found = true;
            ++j;
        }
    }
    if (j >= qsizetype(p.size()))
        return -1;
    *in = negated ? !found : found;
    return j + 1;
}

// `Texto` is a QString (any text), a std::string_view of plain ASCII or a std::u32string_view
// of code points below U+10000: the last two give the same answer without building
// QStrings for every row searched.
//
// Every element of a pattern but "%" takes exactly one character, so a mismatch only ever
// needs the last "%" met to take one character more: the text is matched greedily with that
// one point to go back to, in time bounded by the text's length times the pattern's.
template <typename Texto, typename Car>
bool likeFrom(const Texto& s, qsizetype si, const Texto& p, qsizetype pi, bool conEscape, Car escape)
{
    const qsizetype ns = qsizetype(s.size()), np = qsizetype(p.size());
    qsizetype volverP = -1;  // the pattern just after the last "%"
    qsizetype volverS = 0;   // where the text stood when that "%" took nothing more
    while (si < ns || pi < np) {
        if (pi < np) {
            const Car pc = p[pi];
            if (pc == Car('%') && !(conEscape && pc == escape && pi + 1 < np)) {
                while (pi < np && p[pi] == Car('%'))
                    ++pi;
                if (pi == np)
                    return true;
                volverP = pi;
                volverS = si;
                continue;
            }
            if (si < ns) {
                qsizetype siguiente = pi + 1;
                bool igual;
                if (conEscape && pc == escape && pi + 1 < np) {
                    igual = fold(s[si]) == fold(p[pi + 1]);
                    siguiente = pi + 2;
                } else if (pc == Car('_')) {
                    igual = true;
                } else {
                    bool in = false;
                    const qsizetype after = pc == Car('[') ? matchClass(p, pi, s[si], &in) : -1;
                    if (after >= 0) {
                        igual = in;
                        siguiente = after;
                    } else {
                        igual = fold(pc) == fold(s[si]);
                    }
                }
                if (igual) {
                    ++si;
                    pi = siguiente;
                    continue;
                }
            }
        }
        // A mismatch, or text left over: the last "%" takes one character more.
        if (volverP < 0 || volverS >= ns)
            return false;
        si = ++volverS;
        pi = volverP;
    }
    return true;
}

// The text as typed, then without its trailing blanks.
template <typename Texto, typename Car>
bool likeWhole(const Texto& text, const Texto& pattern, bool conEscape, Car escape)
{
    if (likeFrom(text, 0, pattern, 0, conEscape, escape))
        return true;
    qsizetype end = qsizetype(text.size());
    while (end > 0 && text[end - 1] == Car(' '))
        --end;
    return end < qsizetype(text.size()) && likeFrom(text.substr(0, end), 0, pattern, 0, conEscape, escape);
}

bool esAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80 || p[i] == 0)
            return false;
    return true;
}

// The code points of UTF-8 bytes, each below U+10000 (one UTF-16 unit, so the answer is
// the one the QString compare gives). False for anything else: a code point past U+FFFF, a
// malformed or overlong sequence, a surrogate.
bool puntosBmp(const char* p, qsizetype n, QVarLengthArray<char32_t, 256>& out)
{
    out.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            out.append(c);
            ++i;
        } else if (c >= 0xC2 && c < 0xE0) {
            if (i + 1 >= n || (b[i + 1] & 0xC0) != 0x80)
                return false;
            out.append(char32_t(c & 0x1F) << 6 | (b[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            if (i + 2 >= n || (b[i + 1] & 0xC0) != 0x80 || (b[i + 2] & 0xC0) != 0x80)
                return false;
            const char32_t u = char32_t(c & 0x0F) << 12 | char32_t(b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u < 0xE000))
                return false;
            out.append(u);
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Whether every match must meet, outside any class, a character whose fold is beyond ASCII:
// then a plain ASCII text cannot match.
bool exigeNoAscii(std::u32string_view p, bool conEscape, char32_t escape)
{
    const qsizetype n = qsizetype(p.size());
    for (qsizetype i = 0; i < n;) {
        const char32_t c = p[i];
        if (conEscape && c == escape && i + 1 < n) {
            if (fold(p[i + 1]) >= 0x80)
                return true;
            i += 2;
            continue;
        }
        if (c == U'%' || c == U'_') {
            ++i;
            continue;
        }
        if (c == U'[') {
            bool in = false;
            const qsizetype after = matchClass(p, i, char32_t(U'a'), &in);
            if (after >= 0) {
                i = after;
                continue;
            }
        }
        if (fold(c) >= 0x80)
            return true;
        ++i;
    }
    return false;
}

}  // namespace

bool likeMatches(const QString& text, const QString& pattern, QChar escape)
{
    if (likeFrom(text, 0, pattern, 0, !escape.isNull(), escape))
        return true;
    int end = int(text.size());
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return end < text.size() && likeFrom(text.left(end), 0, pattern, 0, !escape.isNull(), escape);
}

bool likeMatchesUtf8(const char* text, qsizetype textBytes, const char* pattern, qsizetype patternBytes, QChar escape)
{
    const bool textoAscii = esAscii(text, textBytes);
    if (escape.unicode() < 0x80 && textoAscii && esAscii(pattern, patternBytes)) {
        const std::string_view t(text, size_t(textBytes)), p(pattern, size_t(patternBytes));
        return likeWhole(t, p, !escape.isNull(), char(escape.unicode()));
    }
    // Text with accents (or an accented pattern over plain names): compared by code point,
    // still without a QString per row.
    QVarLengthArray<char32_t, 256> p;
    if (puntosBmp(pattern, patternBytes, p)) {
        const std::u32string_view pv(p.constData(), size_t(p.size()));
        const bool conEscape = !escape.isNull();
        const char32_t e = escape.unicode();
        // Most names searched for an accented word have no accent at all.
        if (textoAscii && exigeNoAscii(pv, conEscape, e))
            return false;
        QVarLengthArray<char32_t, 256> t;
        if (puntosBmp(text, textBytes, t))
            return likeWhole(std::u32string_view(t.constData(), size_t(t.size())), pv, conEscape, e);
    }
    return likeMatches(QString::fromUtf8(text, textBytes), QString::fromUtf8(pattern, patternBytes), escape);
}

qint64 textToInt(const QString& text, bool* ok)
{
    if (text.trimmed().isEmpty()) {  // the server reads a blank text as 0
        if (ok)
            *ok = true;
        return 0;
    }
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    const bool good = whole.match(text).hasMatch();
    qint64 v = good ? text.trimmed().toLongLong(ok) : 0;
    if (!good && ok)
        *ok = false;
    return v;
}

double textToNumeric(const QString& text, bool* ok)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    const bool good = number.match(text).hasMatch();
    double v = good ? text.trimmed().toDouble(ok) : 0;
    if (!good && ok)
        *ok = false;
    return v;
}

// ---------------------------------------------------------------- splitting

QStringList splitStatements(const QString& text)
{
    const Tokens t = tokenize(text);
    QStringList out;
    int start = 0;
    int depth = 0;
    QString firstWord;        // first keyword of the current statement
    bool ifGuardClosed = false;
    bool ifBodyStarted = false;

    auto flush = [&](int end) {
        const QString s = join(t, start, end).trimmed();
        if (!s.isEmpty())
            out.append(s);
        start = end;
        firstWord.clear();
        ifGuardClosed = ifBodyStarted = false;
    };

    for (int i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (tok.isTrivia())
            continue;
        if (tok.isPunct(u"(")) {
            ++depth;
            if (firstWord.isEmpty())
                firstWord = QStringLiteral("(");
            continue;
        }
        if (tok.isPunct(u")")) {
            depth = std::max(0, depth - 1);
            if (depth == 0 && firstWord == u"IF")
                ifGuardClosed = true;
            continue;
        }
        if (depth > 0)
            continue;
        if (tok.isPunct(u";")) {
            flush(i);
            start = i + 1;
            continue;
        }
        if (tok.kind != TokenKind::Word)
            continue;
        const QString w = tok.upper();
        if (w == u"GO") {
            // "GO" on its own is a batch separator, never a statement.
            const int p = prevSignificant(t, i);
            const int n = nextSignificant(t, i + 1);
            const bool alone = (n >= t.size() || t[n].kind == TokenKind::Word || t[n].isPunct(u";"))
                               && (p < 0 || !t[p].isPunct(u"."));
            if (alone) {
                flush(i);
                start = i + 1;
                continue;
            }
        }
        if (firstWord.isEmpty()) {
            firstWord = w;
            continue;
        }
        const int p = prevSignificant(t, i);
        const Token* prev = p >= 0 ? &t[p] : nullptr;
        bool starter = false;
        if (w == u"INSERT" || w == u"UPDATE" || w == u"DELETE" || w == u"MERGE") {
            starter = !(prev && isWordIn(*prev, {"ON", "FOR", "AFTER", "OF", "INSTEAD", "OR", "CASCADE"}));
        } else if (w == u"CREATE" || w == u"DROP" || w == u"ALTER" || w == u"TRUNCATE" || w == u"EXEC"
                   || w == u"EXECUTE" || w == u"IF" || w == u"COMMIT" || w == u"ROLLBACK" || w == u"GRANT"
                   || w == u"USE") {
            starter = true;
        } else if (w == u"BEGIN") {
            const int n = nextSignificant(t, i + 1);
            starter = n < t.size() && isWordIn(t[n], {"TRAN", "TRANSACTION", "DISTRIBUTED"});
        } else if (w == u"SET") {
            const int n = nextSignificant(t, i + 1);
            starter = n < t.size()
                      && isWordIn(t[n], {"NOCOUNT", "DATEFORMAT", "TRANSACTION", "XACT_ABORT", "LANGUAGE",
                                         "IDENTITY_INSERT", "QUOTED_IDENTIFIER", "ARITHABORT", "LOCK_TIMEOUT",
                                         "ROWCOUNT", "ANSI_NULLS", "ANSI_WARNINGS", "ANSI_PADDING",
                                         "CONCAT_NULL_YIELDS_NULL", "DEADLOCK_PRIORITY"});
        } else if (w == u"SELECT") {
            static const QSet<QString> after = {"BEGIN", "COMMIT", "ROLLBACK", "SET", "USE", "DELETE", "UPDATE",
                                                "EXEC", "EXECUTE", "DROP", "TRUNCATE", "GRANT", "SELECT", "IF"};
            starter = after.contains(firstWord)
                      && !(prev && isWordIn(*prev, {"UNION", "ALL", "EXCEPT", "INTERSECT", "DISTINCT"}));
        }
        if (!starter)
            continue;
        if (firstWord == u"IF" && ifGuardClosed && !ifBodyStarted) {
            ifBodyStarted = true;  // the guarded statement belongs to the IF
            firstWord = w;         // and what follows is read as part of it
            continue;
        }
        flush(i);
        firstWord = w;
    }
    flush(int(t.size()));
    return out;
}

// ---------------------------------------------------------------- translation

namespace {

class Translator {
public:
    Translator(const QString& sql, const DateColumnLookup& dates) : t_(tokenize(sql)), dates_(dates)
    {
        match_.fill(-1, t_.size());
        QList<int> stack;
        for (int i = 0; i < t_.size(); ++i) {
            if (t_[i].isPunct(u"("))
                stack.append(i);
            else if (t_[i].isPunct(u")") && !stack.isEmpty()) {
                const int o = stack.takeLast();
                match_[o] = i;
                match_[i] = o;
            }
        }
    }

    Statement run()
    {
        Statement st;
        const int f = next(0);
        if (f >= t_.size()) {
            st.kind = Statement::Skip;
            return st;
        }
        const Token& first = t_[f];
        const int s2 = next(f + 1);
        const Token* second = s2 < t_.size() ? &t_[s2] : nullptr;
        if (isWordIn(first, {"BEGIN"}) && second && isWordIn(*second, {"TRAN", "TRANSACTION", "DISTRIBUTED"})) {
            st.kind = Statement::Begin;
            st.sql = QStringLiteral("BEGIN");
            return st;
        }
        if (isWordIn(first, {"COMMIT"})) {
            st.kind = Statement::Commit;
            st.sql = QStringLiteral("COMMIT");
            return st;
        }
        if (isWordIn(first, {"ROLLBACK"})) {
            st.kind = Statement::Rollback;
            st.sql = QStringLiteral("ROLLBACK");
            return st;
        }
        if (isWordIn(first, {"SET", "USE", "GO", "PRINT", "GRANT"})) {
            st.kind = Statement::Skip;
            return st;
        }
        if (isWordIn(first, {"EXEC", "EXECUTE"})) {
            st.kind = Statement::Exec;
            int i = next(f + 1);
            if (i < t_.size())
                st.sql = identName(t_[i]);
            // arguments are separated by commas: "-2" is one argument
            QString arg;
            bool any = false;
            auto flushArg = [&] {
                if (any)
                    st.args.append(arg.trimmed());
                arg.clear();
                any = false;
            };
            for (i = next(i + 1); i < t_.size(); i = next(i + 1)) {
                if (t_[i].isPunct(u",")) {
                    flushArg();
                    continue;
                }
                if (t_[i].isPunct(u";"))
                    break;
                arg += t_[i].kind == TokenKind::String ? stringValue(t_[i]) : t_[i].text;
                any = true;
            }
            flushArg();
            return st;
        }
        prepare();
        if (isWordIn(first, {"IF"})) {
            st.sql = translateIf(f);
            st.markerDates = markerDates();
            st.unsupported = unsupported_;
            return st;
        }
        if (isWordIn(first, {"DELETE"}) && second && !isWordIn(*second, {"FROM"}))
            replace_[f] = QStringLiteral("DELETE FROM");
        st.sql = render(0, int(t_.size())).trimmed();
        st.markerDates = markerDates();
        st.unsupported = unsupported_;
        return st;
    }

private:
    int next(int from) const { return nextSignificant(t_, from); }

    QList<int> markerDates() const
    {
        QList<int> k;
        for (int i = 0; i < t_.size(); ++i)
            if (t_[i].isPunct(u"?"))
                k.append(markerKinds_.value(i, NotDate));
        return k;
    }
    int prev(int from) const { return prevSignificant(t_, from); }

    // ---- pre-passes over the whole statement ----
    void prepare()
    {
        collectTables();
        for (int i = 0; i < t_.size(); ++i) {
            const Token& k = t_[i];
            // WITH (NOLOCK) and the other table hints go.
            if (isWordIn(k, {"WITH"})) {
                const int o = next(i + 1);
                if (o < t_.size() && t_[o].isPunct(u"(") && match_[o] > o) {
                    const int h = next(o + 1);
                    if (h < t_.size() && isWordIn(t_[h], {"NOLOCK", "READUNCOMMITTED", "ROWLOCK", "UPDLOCK",
                                                          "HOLDLOCK", "NOWAIT", "READPAST", "TABLOCK"})) {
                        for (int j = i; j <= match_[o]; ++j)
                            removed_.insert(j);
                    }
                }
            }
            // "dbo." and "[dbo]." prefixes.
            if (isIdent(k) && identName(k).compare(u"dbo", Qt::CaseInsensitive) == 0 && i + 2 < t_.size()
                && t_[i + 1].isPunct(u".") && isIdent(t_[i + 2])) {
                removed_.insert(i);
                removed_.insert(i + 1);
            }
            if (isWordIn(k, {"COLLATE"})) {
                const int n = next(i + 1);
                if (n < t_.size() && isIdent(t_[n]))
                    replace_[n] = t_[n].text.contains(QLatin1String("_AI"), Qt::CaseInsensitive)
                                      ? QStringLiteral("KT_CI_AI")
                                      : QStringLiteral("KT_CI");
            }
            if (k.kind == TokenKind::String && (k.text.startsWith(u'N') || k.text.startsWith(u'n')))
                replace_[i] = k.text.mid(1);
        }
        markDates();
        markConcat();
        markNumberComparisons();
        markNumberArithmetic();
        markTextComparisons();
        markTextCollations();
    }

    void collectTables()
    {
        static const QSet<QString> notAlias = {
            "WHERE", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "SET", "ORDER", "GROUP",
            "HAVING", "UNION", "WITH", "VALUES", "SELECT", "DEFAULT", "OUTPUT", "EXCEPT", "INTERSECT", "AS"};
        for (int i = 0; i < t_.size(); ++i) {
            if (!isWordIn(t_[i], {"FROM", "JOIN", "INTO", "UPDATE", "DELETE"}))
                continue;
            int n = next(i + 1);
            if (n < t_.size() && isWordIn(t_[n], {"FROM"}))
                n = next(n + 1);
            while (n < t_.size() && isIdent(t_[n])) {
                // take the last part of a qualified name
                const int dot = next(n + 1);
                if (dot < t_.size() && t_[dot].isPunct(u".")) {
                    n = next(dot + 1);
                    continue;
                }
                QString name = identName(t_[n]);
                if (name.startsWith(QLatin1String("@admin_"), Qt::CaseInsensitive))
                    name = name.mid(7);
                tables_.append(name);
                aliases_.insert(name.toUpper(), name);
                int a = next(n + 1);
                if (a < t_.size() && isWordIn(t_[a], {"AS"}))
                    a = next(a + 1);
                if (a < t_.size() && isIdent(t_[a]) && !notAlias.contains(t_[a].upper()))
                    aliases_.insert(identName(t_[a]).toUpper(), name);
                break;
            }
        }
    }

    // The kind of a column as written: a qualifier names its table (or alias); a bare name
    // is looked up in every table of the statement, and a name of different kinds in two of
    // them is left unknown.
    int kindOf(const QString& qualifier, const QString& column) const
    {
        if (!dates_)
            return NotDate;
        if (!qualifier.isEmpty() && aliases_.contains(qualifier.toUpper()))
            return dates_(aliases_.value(qualifier.toUpper()), column);
        // a qualifier that names no table of the statement (a derived table's alias) says
        // nothing: the name is looked up as a bare one
        int kind = NotDate;
        for (const QString& tb : tables_) {
            const int k = dates_(tb, column);
            if (k == NotDate)
                continue;
            if (kind != NotDate && kind != k)
                return NotDate;
            kind = k;
        }
        return kind;
    }
    static bool isDateKind(int k) { return k == DateOnly || k == DateTime; }

    int dateKindOf(const QString& qualifier, const QString& column) const
    {
        const int k = kindOf(qualifier, column);
        return isDateKind(k) ? k : NotDate;
    }

    // The column a token ending at `i` names (bare or qualified), or an empty name.
    QPair<QString, QString> columnRef(int i) const
    {
        const QString c = columnEndingAt(i);
        if (c.isEmpty())
            return {};
        const int dot = prev(i);
        if (dot >= 0 && t_[dot].isPunct(u".")) {
            const int q = prev(dot);
            return {q >= 0 && isIdent(t_[q]) ? identName(t_[q]) : QString(), c};
        }
        return {QString(), c};
    }

    // The column a token range ending at `i` names (a bare or qualified column), or "".
    QString columnEndingAt(int i) const
    {
        if (i < 0 || i >= t_.size() || !isIdent(t_[i]) || isKeyword(t_[i]))
            return {};
        return identName(t_[i]);
    }

    void convertDate(int i, int kind)
    {
        bool ok = false;
        const QString iso = isoDate(stringValue(t_[i]), kind, &ok);
        if (ok)
            replace_[i] = quoteString(iso);
    }

    // A text literal or a "?" mark: the values a date column may meet.
    static bool isValue(const Token& t) { return t.kind == TokenKind::String || t.isPunct(u"?"); }

    // A date literal becomes ISO text; a mark keeps the kind of the column it meets, so the
    // caller can bind its date in the stored form.
    void markDate(int i, int kind)
    {
        if (t_[i].kind == TokenKind::String)
            convertDate(i, kind);
        else
            markerKinds_[i] = kind;
    }

    void markDates()
    {
        for (int i = 0; i < t_.size(); ++i) {
            if (!isValue(t_[i]))
                continue;
            QPair<QString, QString> column;
            const int p = prev(i);
            if (p >= 0 && isComparison(t_[p])) {
                column = columnRef(prev(p));
            } else if (p >= 0 && isWordIn(t_[p], {"BETWEEN"})) {
                column = columnRef(prev(p));
            } else if (p >= 0 && isWordIn(t_[p], {"AND"})) {
                const int lit = prev(p);
                const int bw = lit >= 0 ? prev(lit) : -1;
                if (lit >= 0 && isValue(t_[lit]) && bw >= 0 && isWordIn(t_[bw], {"BETWEEN"}))
                    column = columnRef(prev(bw));
            } else if (p >= 0 && (t_[p].isPunct(u"(") || t_[p].isPunct(u","))) {
                // an item of "column [NOT] IN (...)"
                int open = p;
                while (open >= 0 && !t_[open].isPunct(u"("))
                    open = prev(open);
                const int in = open >= 0 ? prev(open) : -1;
                if (in >= 0 && isWordIn(t_[in], {"IN"}) && match_[open] > i) {
                    int c = prev(in);
                    if (c >= 0 && isWordIn(t_[c], {"NOT"}))
                        c = prev(c);
                    column = columnRef(c);
                }
            }
            if (column.second.isEmpty()) {
                const int n = next(i + 1);
                if (n < t_.size() && isComparison(t_[n])) {
                    int c = next(n + 1);
                    while (c < t_.size()) {  // the last part of a qualified name
                        const int dot = next(c + 1);
                        if (dot < t_.size() && t_[dot].isPunct(u".") && next(dot + 1) < t_.size())
                            c = next(dot + 1);
                        else
                            break;
                    }
                    column = columnRef(c);
                }
            }
            if (!column.second.isEmpty()) {
                const int k = dateKindOf(column.first, column.second);
                if (k != NotDate)
                    markDate(i, k);
            }
        }
        // INSERT INTO t (c1, ...) VALUES (v1, ...)[, (...)]
        for (int i = 0; i < t_.size(); ++i) {
            if (!isWordIn(t_[i], {"INSERT"}))
                continue;
            int n = next(i + 1);
            if (n < t_.size() && isWordIn(t_[n], {"INTO"}))
                n = next(n + 1);
            if (n >= t_.size() || !isIdent(t_[n]))
                continue;
            while (true) {  // qualified name
                const int dot = next(n + 1);
                if (dot < t_.size() && t_[dot].isPunct(u".") && next(dot + 1) < t_.size()) {
                    n = next(dot + 1);
                    continue;
                }
                break;
            }
            QString table = identName(t_[n]);
            if (table.startsWith(QLatin1String("@admin_"), Qt::CaseInsensitive))
                table = table.mid(7);
            const int open = next(n + 1);
            if (open >= t_.size() || !t_[open].isPunct(u"(") || match_[open] < 0)
                continue;
            QList<int> kinds;
            for (const auto& a : splitArguments(t_, open)) {
                const int c = next(a.first);
                const int k = c < a.second && dates_ ? dates_(table, identName(t_[c])) : NotDate;
                kinds.append(isDateKind(k) ? k : NotDate);
            }
            int v = next(match_[open] + 1);
            if (v >= t_.size() || !isWordIn(t_[v], {"VALUES"}))
                continue;
            int row = next(v + 1);
            while (row < t_.size() && t_[row].isPunct(u"(") && match_[row] > row) {
                const auto args = splitArguments(t_, row);
                for (int a = 0; a < args.size() && a < kinds.size(); ++a) {
                    const int tok = next(args[a].first);
                    if (kinds[a] != NotDate && tok < args[a].second && isValue(t_[tok])
                        && next(tok + 1) >= args[a].second)
                        markDate(tok, kinds[a]);
                }
                const int comma = next(match_[row] + 1);
                if (comma < t_.size() && t_[comma].isPunct(u","))
                    row = next(comma + 1);
                else
                    break;
            }
        }
    }

    // A text literal compared with an expression takes the server's comparison rules
    // (the expression carries no column collation in SQLite).
    void markTextComparisons()
    {
        for (int i = 0; i < t_.size(); ++i) {
            if (t_[i].kind != TokenKind::String || replace_.contains(i) || converted_.contains(i))
                continue;
            const int p = prev(i);
            const int n = next(i + 1);
            const bool compared = (p >= 0 && isComparison(t_[p]) && !(n < t_.size() && joins(n)))
                                  || (n < t_.size() && isComparison(t_[n]) && !(p >= 0 && joins(p)));
            if (compared && !(n < t_.size() && isWordIn(t_[n], {"COLLATE"})))
                suffix_[i] = QStringLiteral(" COLLATE KT_CI");
        }
    }

    // ---- collation of text expressions ----
    // In SQLite only a bare column carries its declared collation: a text function, a
    // concatenation or a mark compares and sorts BINARY. The server compares every text
    // under the database's collation, so a text expression gets KT_CI where it is compared,
    // sorted or grouped (which also lets the schema's "... COLLATE KT_CI" expression
    // indexes serve it). A literal compared alone already carries it; numbers need none.

    bool joins(int i) const { return t_[i].isPunct(u"+") || concat_.contains(i); }
    bool isArithmetic(int i) const
    {
        return i >= 0 && i < t_.size() && !concat_.contains(i)
               && (t_[i].isPunct(u"+") || t_[i].isPunct(u"-") || t_[i].isPunct(u"*") || t_[i].isPunct(u"/")
                   || t_[i].isPunct(u"%") || t_[i].isPunct(u"&") || t_[i].isPunct(u"|") || t_[i].isPunct(u"^"));
    }
    // The start of a whole operand ending at `end`, texts joined by "+" included.
    int chainStart(int end) const
    {
        int s = operandStart(end);
        for (int p = s >= 0 ? prev(s) : -1; p >= 0 && concat_.contains(p); p = prev(s)) {
            const int e = prev(p);
            if (e < 0)
                break;
            s = operandStart(e);
        }
        return s;
    }
    int chainEnd(int start) const
    {
        int e = operandEnd(start);
        for (int n = next(e + 1); n < t_.size() && concat_.contains(n); n = next(e + 1)) {
            const int s = next(n + 1);
            if (s >= t_.size())
                break;
            e = operandEnd(s);
        }
        return e;
    }
    bool hasConcat(int from, int to) const
    {
        for (int j = from; j <= to; ++j) {
            if (t_[j].isPunct(u"(") && match_[j] > j) {
                j = match_[j];
                continue;
            }
            if (concat_.contains(j))
                return true;
        }
        return false;
    }
    // [s, e] is a whole text expression that carries no collation of its own: not a
    // literal, a mark or a bare column, not converted to a number, not already collated.
    bool needsCollation(int s, int e) const
    {
        if (s < 0 || e < s || e >= t_.size() || converted_.contains(s) || isArithmetic(prev(s))
            || isArithmetic(next(e + 1)))
            return false;
        const int after = next(e + 1);
        if (after < t_.size() && isWordIn(t_[after], {"COLLATE"}))
            return false;
        if (hasConcat(s, e))
            return true;
        if (s == e && (t_[s].kind == TokenKind::String || t_[s].isPunct(u"?")))
            return false;
        if (operandColumnKind(s, e) != NotDate)
            return false;  // a bare column: its declared collation
        if (operandEnd(s) != e)
            return false;
        return operandTypedText(s, e);
    }
    void collate(int s, int e)
    {
        if (hasConcat(s, e)) {
            prefix_[s] += QStringLiteral("(");
            suffix_[e] = suffix_.value(e) + QStringLiteral(") COLLATE KT_CI");
        } else {
            suffix_[e] = suffix_.value(e) + QStringLiteral(" COLLATE KT_CI");
        }
    }

    // `s` starts the column of an UPDATE's "SET column = value" (an assignment).
    bool isAssignment(int s) const
    {
        const int b = prev(s);
        if (b < 0)
            return false;
        if (isWordIn(t_[b], {"SET"}))
            return true;
        if (!t_[b].isPunct(u","))
            return false;
        // after a comma: an item of the same SET list
        for (int c = prev(b); c >= 0; c = prev(c)) {
            if (t_[c].isPunct(u")") && match_[c] >= 0 && match_[c] < c) {
                c = match_[c];
                continue;
            }
            if (isWordIn(t_[c], {"SET"}))
                return true;
            if (t_[c].isPunct(u"(") || isWordIn(t_[c], {"WHERE", "SELECT", "FROM", "ON", "AND", "OR", "BY"}))
                return false;
        }
        return false;
    }

    // The items of each SELECT list: a text expression of SELECT DISTINCT is collated (rows
    // are told apart as the server tells texts apart); the alias of any text expression is
    // kept, for an ORDER BY that names it.
    void markSelectLists()
    {
        // A UNION without ALL tells rows apart as DISTINCT does.
        bool unionDistinct = false;
        for (int i = 0; i < t_.size(); ++i)
            if (isWordIn(t_[i], {"UNION"}) && !(next(i + 1) < t_.size() && isWordIn(t_[next(i + 1)], {"ALL"})))
                unionDistinct = true;
        for (int i = 0; i < t_.size(); ++i) {
            if (!isWordIn(t_[i], {"SELECT"}))
                continue;
            int j = next(i + 1);
            bool distinct = false;
            if (j < t_.size() && isWordIn(t_[j], {"DISTINCT", "ALL"})) {
                distinct = isWordIn(t_[j], {"DISTINCT"});
                j = next(j + 1);
            }
            if (j < t_.size() && isWordIn(t_[j], {"TOP"})) {
                j = next(j + 1);
                if (j < t_.size() && t_[j].isPunct(u"(") && match_[j] > j)
                    j = match_[j];
                j = next(j + 1);
                if (j < t_.size() && isWordIn(t_[j], {"PERCENT"}))
                    j = next(j + 1);
                if (j < t_.size() && isWordIn(t_[j], {"WITH"}))
                    j = next(next(j + 1) + 1);
            }
            static const QStringList ends = {"FROM",  "INTO",      "WHERE", "UNION",
                                             "EXCEPT", "INTERSECT", "ORDER", "GROUP"};
            forEachItem(j, ends, ends, [&](int a, int last, int) {
                if (last < a)
                    return;
                int e = last;
                QString alias;
                const int before = prev(last);
                if (last > a && isIdent(t_[last]) && before >= a) {
                    if (isWordIn(t_[before], {"AS"})) {
                        alias = identName(t_[last]);
                        e = prev(before);
                    } else if (t_[before].isPunct(u")") || t_[before].kind == TokenKind::String
                               || (isIdent(t_[before]) && !isKeyword(t_[before]) && prev(before) >= a
                                   && !t_[prev(before)].isPunct(u"."))) {
                        alias = identName(t_[last]);
                        e = before;
                    }
                }
                if (e >= a && chainStart(e) == a && needsCollation(a, e)) {
                    if (!alias.isEmpty())
                        textAliases_.insert(alias.toUpper());
                    if (distinct || unionDistinct)
                        collate(a, e);
                }
            });
        }
    }

    // The items of a comma list starting at `j` (a SELECT list, ORDER BY, GROUP BY): for each,
    // f(first, last, stop) with [first, last] its expression up to a word of `stops`
    // (last < first when empty) and `stop` the token that ended it. The list ends at a
    // closing parenthesis, a ";" or a word of `ends`.
    template <typename F>
    void forEachItem(int j, const QStringList& stops, const QStringList& ends, F f) const
    {
        auto isAny = [](const Token& k, const QStringList& words) {
            return k.kind == TokenKind::Word && words.contains(k.text, Qt::CaseInsensitive);
        };
        auto endsItem = [&](const Token& k, const QStringList& words) {
            return k.isPunct(u",") || k.isPunct(u")") || k.isPunct(u";") || isAny(k, words);
        };
        while (j < t_.size()) {
            const int a = j;
            int last = -1;
            for (; j < t_.size() && !endsItem(t_[j], stops); j = next(j + 1)) {
                if (t_[j].isPunct(u"(") && match_[j] > j)
                    j = match_[j];
                last = j;
            }
            f(a, last, j);
            // to the end of this item (past ASC, DESC, COLLATE ...)
            while (j < t_.size() && !endsItem(t_[j], ends))
                j = next(j + 1);
            if (j >= t_.size() || !t_[j].isPunct(u","))
                break;
            j = next(j + 1);
        }
    }

    // The CASE that the END at `end` closes, or -1; the END closing the CASE at `start`, or -1.
    int matchingCase(int end) const { return caseBound(end, false); }
    int matchingEnd(int start) const { return caseBound(start, true); }
    // From a CASE forward to its END, or from an END back to its CASE, over nested ones and
    // parenthesised scopes; -1 when the enclosing scope ends first.
    int caseBound(int from, bool forward) const
    {
        const char* opening = forward ? "CASE" : "END";
        const char* closing = forward ? "END" : "CASE";
        const QStringView into = forward ? u"(" : u")";
        const QStringView outOf = forward ? u")" : u"(";
        int depth = 0;
        for (int j = from; j >= 0 && j < t_.size(); j = forward ? next(j + 1) : prev(j)) {
            if (t_[j].isPunct(into) && match_[j] >= 0 && (match_[j] > j) == forward) {
                j = match_[j];
                continue;
            }
            if (isWordIn(t_[j], {opening}))
                ++depth;
            else if (isWordIn(t_[j], {closing}) && --depth == 0)
                return j;
            else if (t_[j].isPunct(outOf) || t_[j].isPunct(u";"))
                return -1;
        }
        return -1;
    }
    // A CASE [s, e] whose result the server types as a text: some THEN/ELSE result is a
    // text and none is a number (a number would make the server convert the texts).
    bool caseIsText(int s, int e) const
    {
        bool text = false;
        int from = -1;  // first token of the current result
        auto result = [&](int to) {
            if (from < 0 || to < from)
                return true;
            const int last = prev(to);
            if (last < from)
                return true;
            if (isNumberOperand(from, last))
                return false;
            if (chainStart(last) == from && (hasConcat(from, last) || operandTypedText(from, last)))
                text = true;
            return true;
        };
        for (int j = next(s + 1); j < e; j = next(j + 1)) {
            if (t_[j].isPunct(u"(") && match_[j] > j) {
                j = match_[j];
                continue;
            }
            if (isWordIn(t_[j], {"CASE"})) {
                const int m = matchingEnd(j);
                if (m < 0)
                    return false;
                j = m;
                continue;
            }
            if (isWordIn(t_[j], {"WHEN", "ELSE"})) {
                if (!result(j))
                    return false;
                from = isWordIn(t_[j], {"ELSE"}) ? next(j + 1) : -1;
            } else if (isWordIn(t_[j], {"THEN"})) {
                from = next(j + 1);
            }
        }
        return result(e) && text;
    }

    void markTextCollations()
    {
        markSelectLists();
        for (int i = 0; i < t_.size(); ++i) {
            if (isComparison(t_[i])) {
                const int le = prev(i);
                const int rs = next(i + 1);
                if (le < 0 || rs >= t_.size())
                    continue;
                const int ls = chainStart(le);
                const int re = chainEnd(rs);
                if (isAssignment(ls))
                    continue;
                // an explicit COLLATE on either side decides the comparison
                if ((prev(le) >= 0 && isWordIn(t_[prev(le)], {"COLLATE"}))
                    || (next(re + 1) < t_.size() && isWordIn(t_[next(re + 1)], {"COLLATE"})))
                    continue;
                const bool leftLiteral = ls == le && t_[ls].kind == TokenKind::String;
                const bool rightLiteral = rs == re && t_[rs].kind == TokenKind::String;
                if (leftLiteral || rightLiteral)
                    continue;  // the literal carries the collation
                if (isNumberOperand(ls, le) || isNumberOperand(rs, re))
                    continue;
                const int caseStart = isWordIn(t_[le], {"END"}) ? matchingCase(le) : -1;
                const int caseEnd = isWordIn(t_[rs], {"CASE"}) ? matchingEnd(rs) : -1;
                // a CASE whose results are texts compares as any other text expression
                if (caseStart >= 0 && caseIsText(caseStart, le) && !isArithmetic(prev(caseStart))) {
                    collate(caseStart, le);
                    continue;
                }
                if (caseEnd >= 0 && caseIsText(rs, caseEnd) && !isArithmetic(next(caseEnd + 1))
                    && !(next(caseEnd + 1) < t_.size() && isWordIn(t_[next(caseEnd + 1)], {"COLLATE"}))) {
                    collate(rs, caseEnd);
                    continue;
                }
                if (needsCollation(ls, le))
                    collate(ls, le);
                else if (needsCollation(rs, re))
                    collate(rs, re);
                continue;
            }
            // MIN and MAX of a text expression order texts as the server does
            if (isWordIn(t_[i], {"MIN", "MAX"})) {
                const int o = next(i + 1);
                if (o >= t_.size() || !t_[o].isPunct(u"(") || match_[o] <= o)
                    continue;
                const int s = next(o + 1);
                const int e = prev(match_[o]);
                if (s <= e && chainStart(e) == s && needsCollation(s, e))
                    collate(s, e);
                continue;
            }
            // expr [NOT] IN (...), expr [NOT] BETWEEN a AND b: the left side's collation rules
            if (isWordIn(t_[i], {"IN", "BETWEEN"})) {
                int le = prev(i);
                if (le >= 0 && isWordIn(t_[le], {"NOT"}))
                    le = prev(le);
                if (le < 0 || isKeyword(t_[le]))
                    continue;
                const int ls = chainStart(le);
                if (needsCollation(ls, le))
                    collate(ls, le);
                continue;
            }
            // ORDER BY / GROUP BY items sort and group as the server does
            if (isWordIn(t_[i], {"ORDER", "GROUP"})) {
                int j = next(i + 1);
                if (j >= t_.size() || !isWordIn(t_[j], {"BY"}))
                    continue;
                static const QStringList ends = {"HAVING", "UNION", "EXCEPT", "INTERSECT", "FOR", "OPTION", "ORDER"};
                static const QStringList stops = ends + QStringList{"ASC", "DESC", "COLLATE", "OFFSET"};
                forEachItem(next(j + 1), stops, ends, [&](int a, int last, int stop) {
                    const bool ownCollation = stop < t_.size() && isWordIn(t_[stop], {"COLLATE"});
                    if (last >= a && !ownCollation
                        && ((last == a && isIdent(t_[a]) && textAliases_.contains(identName(t_[a]).toUpper()))
                            || (chainStart(last) == a && needsCollation(a, last))))
                        collate(a, last);
                });
            }
        }
    }

    // ---- "+" between texts ----
    int operandStart(int end) const
    {
        if (end >= 0 && isIdent(t_[end])) {
            const int dot = prev(end);
            if (dot >= 0 && t_[dot].isPunct(u".") && prev(dot) >= 0 && isIdent(t_[prev(dot)]))
                return prev(dot);
        }
        if (end >= 0 && t_[end].isPunct(u")") && match_[end] >= 0) {
            const int o = match_[end];
            const int w = prev(o);
            if (w >= 0 && t_[w].kind == TokenKind::Word && !isKeyword(t_[w]))
                return w;
            return o;
        }
        return end;
    }
    int operandEnd(int start) const
    {
        if (start >= t_.size())
            return start;
        if (isIdent(t_[start])) {
            const int dot = next(start + 1);
            if (dot < t_.size() && t_[dot].isPunct(u".") && next(dot + 1) < t_.size() && isIdent(t_[next(dot + 1)]))
                return next(dot + 1);
        }
        if (t_[start].kind == TokenKind::Word) {
            const int o = next(start + 1);
            if (o < t_.size() && t_[o].isPunct(u"(") && match_[o] > o)
                return match_[o];
        }
        if (t_[start].isPunct(u"(") && match_[start] > start)
            return match_[start];
        return start;
    }
    bool rangeHasText(int from, int to) const
    {
        for (int j = from; j <= to && j < t_.size(); ++j)
            if (t_[j].kind == TokenKind::String || concat_.contains(j))
                return true;
        return false;
    }
    // The declared kind of the column an operand [start, end] is (bare or qualified).
    int operandColumnKind(int start, int end) const
    {
        if (start < 0 || end >= t_.size() || !isIdent(t_[end]) || isKeyword(t_[end]))
            return NotDate;
        if (start == end) {
            const int dot = prev(start);
            if (dot >= 0 && t_[dot].isPunct(u".")) {
                const int q = prev(dot);
                return q >= 0 && isIdent(t_[q]) ? kindOf(identName(t_[q]), identName(t_[end])) : NotDate;
            }
            const int n = next(end + 1);
            if (n < t_.size() && t_[n].isPunct(u"("))
                return NotDate;  // a call
            return kindOf(QString(), identName(t_[end]));
        }
        const int dot = next(start + 1);
        if (isIdent(t_[start]) && dot < end && t_[dot].isPunct(u".") && next(dot + 1) == end)
            return kindOf(identName(t_[start]), identName(t_[end]));
        return NotDate;
    }
    bool operandIsText(int start, int end) const
    {
        if (start < 0 || start >= t_.size())
            return false;
        const Token& s = t_[start];
        if (s.kind == TokenKind::String)
            return true;
        if (operandColumnKind(start, end) == TextColumn)
            return true;
        if (isWordIn(s, {"LTRIM", "RTRIM", "UPPER", "LOWER", "SUBSTRING", "LEFT", "RIGHT", "REPLACE", "CHAR",
                         "NCHAR", "SPACE", "REPLICATE", "STR", "TRIM"}))
            return end > start;
        if (isWordIn(s, {"ISNULL", "COALESCE", "NULLIF", "IFNULL"}) || s.isPunct(u"("))
            return rangeHasText(start, end);
        if (isWordIn(s, {"CONVERT", "CAST"}))
            return end > start && [&] {
                for (int j = start; j <= end; ++j)
                    if (isWordIn(t_[j], {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT"}))
                        return true;
                return false;
            }();
        return false;
    }
    static bool isNumberKind(int k) { return k == NumberColumn || k == IntegerColumn || k == DecimalColumn; }
    // A number literal or a number column, a sign before it included ("-1", "-C.IMPORTE").
    bool isNumberOperand(int start, int end) const
    {
        if (start < 0 || start >= t_.size())
            return false;
        if (isSign(start))
            return isNumberOperand(next(start + 1), end);
        if (start == end && t_[start].kind == TokenKind::Number)
            return true;
        return isNumberKind(operandColumnKind(start, end));
    }
    // `i` is a "+" or "-" that signs the operand after it rather than joining two.
    bool isSign(int i) const
    {
        if (i < 0 || i >= t_.size() || !(t_[i].isPunct(u"-") || t_[i].isPunct(u"+")))
            return false;
        const int p = prev(i);
        if (p < 0)
            return true;
        const Token& k = t_[p];
        if (k.kind == TokenKind::Punct)
            return !k.isPunct(u")") && !k.isPunct(u"?");
        return (isKeyword(k) && !isWordIn(k, {"END", "NULL"})) || isWordIn(k, {"BY", "DISTINCT", "ALL"});
    }
    // The end of the operand starting at `start`, a sign before it included.
    int signedOperandEnd(int start) const
    {
        return isSign(start) && next(start + 1) < t_.size() ? operandEnd(next(start + 1)) : operandEnd(start);
    }
    void markConcat()
    {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int i = 0; i < t_.size(); ++i) {
                if (!t_[i].isPunct(u"+") || concat_.contains(i) || isSign(i))
                    continue;
                const int le = prev(i);
                const int ls = le >= 0 ? operandStart(le) : -1;
                const int rs = next(i + 1);
                const int re = signedOperandEnd(rs);
                // a number on either side makes the server add (converting the text)
                const bool number = isNumberOperand(ls, le) || isNumberOperand(rs, re);
                if (number)
                    continue;
                bool text = operandIsText(ls, le) || operandIsText(rs, re);
                if (!text) {
                    const int before = ls >= 0 ? prev(ls) : -1;
                    const int after = next(re + 1);
                    text = (before >= 0 && concat_.contains(before)) || (after < t_.size() && concat_.contains(after));
                }
                if (text) {
                    concat_.insert(i);
                    changed = true;
                }
            }
        }
    }

    // An operand whose value the server types as a text: a literal, a text column, a text
    // function, a conversion to a text, ISNULL/COALESCE of a text first argument.
    bool operandTypedText(int start, int end) const
    {
        if (start < 0 || start >= t_.size())
            return false;
        const Token& s = t_[start];
        if (s.kind == TokenKind::String)
            return start == end;
        if (isWordIn(s, {"ISNULL", "COALESCE", "IFNULL"})) {
            const int o = next(start + 1);
            if (o >= t_.size() || !t_[o].isPunct(u"(") || match_[o] != end)
                return false;
            const auto args = splitArguments(t_, o);
            if (args.isEmpty())
                return false;
            const int a = next(args[0].first);
            int last = prev(args[0].second);
            return a < args[0].second && operandTypedText(a, last);
        }
        if (s.isPunct(u"("))
            return false;
        return operandIsText(start, end);
    }

    // ---- a text compared with a number ----
    // The server converts the text side to the number's type (and fails where it is no
    // number); SQLite would compare a text with a number as unequal.
    void markNumberComparisons()
    {
        for (int i = 0; i < t_.size(); ++i) {
            if (!isComparison(t_[i]))
                continue;
            const int le = prev(i);
            const int ls = le >= 0 ? operandStart(le) : -1;
            int rs = next(i + 1);
            int numberAt = -1;
            if (rs < t_.size() && (t_[rs].isPunct(u"-") || t_[rs].isPunct(u"+"))) {
                const int d = next(rs + 1);
                if (d < t_.size() && t_[d].kind == TokenKind::Number)
                    numberAt = d;
            } else if (rs < t_.size() && t_[rs].kind == TokenKind::Number) {
                numberAt = rs;
            }
            int textStart = -1, textEnd = -1;
            if (numberAt >= 0 && ls >= 0 && operandTypedText(ls, le)) {
                const int before = prev(ls);
                if (before >= 0 && (t_[before].isPunct(u"+") || concat_.contains(before)))
                    continue;  // part of a longer expression: left as written
                textStart = ls;
                textEnd = le;
            } else if (le >= 0 && t_[le].kind == TokenKind::Number) {
                const int re = operandEnd(rs);
                const int after = next(re + 1);
                if (rs < t_.size() && operandTypedText(rs, re)
                    && !(after < t_.size()
                         && (t_[after].isPunct(u"+") || t_[after].isPunct(u"*") || t_[after].isPunct(u"/")))) {
                    textStart = rs;
                    textEnd = re;
                    numberAt = le;
                }
            }
            if (textStart >= 0)
                convertToNumber(textStart, textEnd, isWholeLiteral(numberAt));
        }
    }

    // A number literal the server types an int (no decimal point, no exponent).
    bool isWholeLiteral(int i) const
    {
        return !t_[i].text.contains(u'.') && !t_[i].text.contains(u'e', Qt::CaseInsensitive);
    }
    // The text [s, e] converted as the server converts it to an int or to a decimal.
    void convertToNumber(int s, int e, bool whole)
    {
        prefix_[s] += whole ? QStringLiteral("kt_to_int(") : QStringLiteral("kt_to_numeric(");
        suffix_[e] = QStringLiteral(")") + suffix_.value(e);
        for (int j = s; j <= e; ++j)
            converted_.insert(j);
    }

    // ---- a text in arithmetic with a number ----
    // The server converts the text to the number's type ('15' + 1 is 16, '1,5' + 1 fails):
    // to an int beside a whole literal or an integer column, to a decimal beside any other
    // number; SQLite would read the text's leading digits and compute on. Where the column's
    // kind is not told apart, a text literal's own value decides.
    void markNumberArithmetic()
    {
        for (int i = 0; i < t_.size(); ++i) {
            if (!isArithmetic(i) || isSign(i)
                || !(t_[i].isPunct(u"+") || t_[i].isPunct(u"-") || t_[i].isPunct(u"*") || t_[i].isPunct(u"/")))
                continue;
            const int le = prev(i);
            const int rs = next(i + 1);
            if (le < 0 || rs >= t_.size())
                continue;
            const int ls = operandStart(le);
            const int re = signedOperandEnd(rs);
            int textStart = -1, textEnd = -1, numStart = -1, numEnd = -1;
            if (isNumberOperand(rs, re) && operandTypedText(ls, le)) {
                textStart = ls, textEnd = le, numStart = rs, numEnd = re;
            } else if (isNumberOperand(ls, le) && operandTypedText(rs, re)) {
                textStart = rs, textEnd = re, numStart = ls, numEnd = le;
            }
            if (textStart < 0 || converted_.contains(textStart))
                continue;
            if (isSign(numStart))
                numStart = next(numStart + 1);
            const int column = operandColumnKind(numStart, numEnd);
            bool whole;
            if (numStart == numEnd && t_[numStart].kind == TokenKind::Number) {
                whole = isWholeLiteral(numStart);
            } else if (column == IntegerColumn || column == DecimalColumn) {
                whole = column == IntegerColumn;
            } else if (textStart == textEnd && t_[textStart].kind == TokenKind::String) {
                bool ok = false;
                textToInt(stringValue(t_[textStart]), &ok);
                whole = ok || !stringValue(t_[textStart]).contains(u'.');
            } else {
                whole = false;
            }
            convertToNumber(textStart, textEnd, whole);
        }
    }

    // ---- rendering ----
    QString tokenText(int i) const
    {
        if (removed_.contains(i))
            return {};
        QString s = replace_.value(i, t_[i].text);
        if (concat_.contains(i))
            s = QStringLiteral("||");
        return s + suffix_.value(i);
    }

    QString renderArg(const QPair<int, int>& a) { return render(a.first, a.second).trimmed(); }

    // A function call starting at word `w` with "(" at `o`; empty when not translated.
    bool renderCall(int w, int o, QString& out)
    {
        const QString name = t_[w].upper();
        const auto args = splitArguments(t_, o);
        QStringList a;
        auto argsText = [&] {
            if (a.isEmpty())
                for (const auto& r : args)
                    a.append(renderArg(r));
            return a;
        };
        if (name == u"GETDATE" && args.isEmpty()) {
            out = QStringLiteral("datetime('now','localtime')");
        } else if (name == u"ISNULL") {
            out = QStringLiteral("IFNULL(%1)").arg(argsText().join(QStringLiteral(", ")));
        } else if (name == u"LEN" && args.size() == 1) {
            out = QStringLiteral("length(rtrim(%1))").arg(argsText()[0]);
        } else if (name == u"DATALENGTH" && args.size() == 1) {
            out = QStringLiteral("length(CAST(%1 AS BLOB))").arg(argsText()[0]);
        } else if (name == u"LEFT" && args.size() == 2) {
            argsText();
            out = QStringLiteral("substr(%1, 1, %2)").arg(a[0], a[1]);
        } else if (name == u"RIGHT" && args.size() == 2) {
            argsText();
            out = QStringLiteral("substr(%1, max(length(%1) - (%2) + 1, 1))").arg(a[0], a[1]);
        } else if (name == u"SUBSTRING" && args.size() == 3) {
            argsText();
            out = QStringLiteral("substr(%1, %2, %3)").arg(a[0], a[1], a[2]);
        } else if (name == u"CHARINDEX" && (args.size() == 2 || args.size() == 3)) {
            argsText();
            if (args.size() == 2)
                out = QStringLiteral("instr(%1, %2)").arg(a[1], a[0]);
            else
                out = QStringLiteral("(CASE WHEN instr(substr(%2, %3), %1) > 0 THEN instr(substr(%2, %3), %1) + (%3) - 1 "
                                     "ELSE 0 END)")
                          .arg(a[0], a[1], a[2]);
        } else if ((name == u"MONTH" || name == u"YEAR" || name == u"DAY") && args.size() == 1) {
            const QString f = name == u"MONTH" ? QStringLiteral("%m") : name == u"YEAR" ? QStringLiteral("%Y")
                                                                                          : QStringLiteral("%d");
            out = QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(f, argsText()[0]);
        } else if (name == u"CONVERT" && args.size() >= 2) {
            out = renderConvert(args);
        } else {
            return false;
        }
        return true;
    }

    QString renderConvert(const QList<QPair<int, int>>& args)
    {
        const QString type = join(t_, args[0].first, args[0].second).trimmed().toUpper();
        const QString value = renderArg(args[1]);
        const int style = args.size() > 2 ? renderArg(args[2]).toInt() : -1;
        const QString base = type.section(u'(', 0, 0).trimmed();
        if (base == u"INT" || base == u"INTEGER" || base == u"BIGINT" || base == u"SMALLINT" || base == u"TINYINT"
            || base == u"BIT")
            return QStringLiteral("CAST(%1 AS INTEGER)").arg(value);
        if (base == u"DECIMAL" || base == u"NUMERIC") {
            const QString scale = type.section(u',', 1, 1).remove(u')').trimmed();
            if (!scale.isEmpty())
                return QStringLiteral("ROUND(CAST(%1 AS REAL), %2)").arg(value, scale);
            return QStringLiteral("CAST(%1 AS REAL)").arg(value);
        }
        if (base == u"MONEY" || base == u"FLOAT" || base == u"REAL")
            return QStringLiteral("CAST(%1 AS REAL)").arg(value);
        if (base == u"DATETIME" || base == u"DATE" || base == u"SMALLDATETIME") {
            const int v = next(args[1].first);
            if (v < args[1].second && t_[v].kind == TokenKind::String) {
                bool ok = false;
                const QString iso = isoDate(stringValue(t_[v]), base == u"DATE" ? DateOnly : DateTime, &ok);
                if (ok)
                    return quoteString(iso);
            }
            return value;
        }
        // texts
        static const QHash<int, QString> styles = {
            {103, "%d/%m/%Y"}, {3, "%d/%m/%y"},     {120, "%Y-%m-%d %H:%M:%S"}, {20, "%Y-%m-%d %H:%M:%S"},
            {121, "%Y-%m-%d %H:%M:%f"}, {108, "%H:%M:%S"}, {8, "%H:%M:%S"}, {112, "%Y%m%d"},
            {23, "%Y-%m-%d"}, {101, "%m/%d/%Y"}, {1, "%m/%d/%y"}, {104, "%d.%m.%Y"},
            {105, "%d-%m-%Y"}, {102, "%Y.%m.%d"}, {111, "%Y/%m/%d"}, {126, "%Y-%m-%dT%H:%M:%S"},
        };
        if (styles.contains(style))
            return QStringLiteral("strftime('%1', %2)").arg(styles.value(style), value);
        if (style > 0)
            unsupported_ = QStringLiteral("CONVERT(%1, ..., %2)").arg(type).arg(style);
        return QStringLiteral("CAST(%1 AS TEXT)").arg(value);
    }

    // Renders [from, to): calls translated, parenthesised scopes rendered on their own,
    // TOP n moved to LIMIT n at the end of its scope.
    QString render(int from, int to)
    {
        QString out;
        QString limit;
        bool percent = false;
        for (int i = from; i < to; ++i) {
            const Token& k = t_[i];
            if (removed_.contains(i))
                continue;
            out += prefix_.value(i);
            if (k.kind == TokenKind::Word && !replace_.contains(i)) {
                const int o = next(i + 1);
                if (o < to && t_[o].isPunct(u"(") && match_[o] > o && match_[o] < to && !isKeyword(k)) {
                    QString call;
                    if (renderCall(i, o, call)) {
                        out += call + suffix_.value(match_[o]);
                        i = match_[o];
                        continue;
                    }
                }
                if (isWordIn(k, {"SELECT"})) {
                    int n = next(i + 1);
                    if (n < to && isWordIn(t_[n], {"DISTINCT", "ALL"}))
                        n = next(n + 1);
                    if (n < to && isWordIn(t_[n], {"TOP"})) {
                        int c = next(n + 1);
                        int last = c;
                        QString count;
                        if (c < to && t_[c].isPunct(u"(") && match_[c] > c) {
                            count = render(c + 1, match_[c]).trimmed();
                            last = match_[c];
                        } else if (c < to) {
                            count = t_[c].text;
                        }
                        const int pct = next(last + 1);
                        if (pct < to && isWordIn(t_[pct], {"PERCENT"})) {
                            last = pct;
                            percent = true;
                        }
                        const int ties = next(last + 1);
                        if (ties < to && isWordIn(t_[ties], {"WITH"}) && next(ties + 1) < to
                            && isWordIn(t_[next(ties + 1)], {"TIES"}))
                            unsupported_ = QStringLiteral("TOP ... WITH TIES");
                        out += k.text;
                        // keep DISTINCT/ALL, drop TOP n
                        for (int j = i + 1; j < n; ++j)
                            out += tokenText(j);
                        limit = count;
                        i = last;
                        continue;
                    }
                }
            }
            if (k.isPunct(u"(") && match_[i] > i && match_[i] < to) {
                out += QStringLiteral("(") + render(i + 1, match_[i]) + QStringLiteral(")") + suffix_.value(match_[i]);
                i = match_[i];
                continue;
            }
            out += tokenText(i);
        }
        if (!limit.isEmpty()) {
            int end = int(out.size());
            while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == u';'))
                --end;
            if (percent) {
                // TOP n PERCENT: the first n per cent of the rows, a part of a row counting whole
                const QString share = QStringLiteral("COUNT(*) * (%1) / 100.0").arg(limit);
                limit = QStringLiteral("(SELECT CAST(%1 AS INTEGER) + (%1 > CAST(%1 AS INTEGER)) FROM (%2))")
                            .arg(share, out.left(end).trimmed());
            }
            out = out.left(end) + QStringLiteral(" LIMIT ") + limit + out.mid(end);
        }
        return out;
    }

    // IF [NOT] EXISTS (query) statement  ->  the statement guarded by [NOT] EXISTS.
    QString translateIf(int f)
    {
        int i = next(f + 1);
        bool negated = false;
        if (i < t_.size() && isWordIn(t_[i], {"NOT"})) {
            negated = true;
            i = next(i + 1);
        }
        if (i >= t_.size() || !isWordIn(t_[i], {"EXISTS"}))
            return render(0, int(t_.size())).trimmed();
        const int o = next(i + 1);
        if (o >= t_.size() || !t_[o].isPunct(u"(") || match_[o] < 0)
            return render(0, int(t_.size())).trimmed();
        const QString guard = (negated ? QStringLiteral("NOT EXISTS (") : QStringLiteral("EXISTS ("))
                              + render(o + 1, match_[o]).trimmed() + QStringLiteral(")");
        const int b = next(match_[o] + 1);
        const int end = int(t_.size());
        if (b >= end)
            return QStringLiteral("SELECT 1 WHERE ") + guard;
        if (isWordIn(t_[b], {"INSERT"})) {
            // find VALUES or SELECT at the body's top level
            for (int j = b; j < end; ++j) {
                if (t_[j].isPunct(u"(") && match_[j] > j) {
                    j = match_[j];
                    continue;
                }
                if (isWordIn(t_[j], {"VALUES"})) {
                    const int v = next(j + 1);
                    if (v < end && t_[v].isPunct(u"(") && match_[v] > v)
                        return render(b, j).trimmed() + QStringLiteral(" SELECT ") + render(v + 1, match_[v]).trimmed()
                               + QStringLiteral(" WHERE ") + guard;
                }
                if (isWordIn(t_[j], {"SELECT"}))
                    return render(b, j).trimmed() + QStringLiteral(" SELECT * FROM (") + render(j, end).trimmed()
                           + QStringLiteral(") WHERE ") + guard;
            }
        }
        if (isWordIn(t_[b], {"UPDATE", "DELETE"})) {
            if (isWordIn(t_[b], {"DELETE"})) {
                const int s2 = next(b + 1);
                if (s2 < end && !isWordIn(t_[s2], {"FROM"}))
                    replace_[b] = QStringLiteral("DELETE FROM");
            }
            for (int j = b; j < end; ++j) {
                if (t_[j].isPunct(u"(") && match_[j] > j) {
                    j = match_[j];
                    continue;
                }
                if (isWordIn(t_[j], {"WHERE"}))
                    return render(b, j + 1).trimmed() + QStringLiteral(" (") + render(j + 1, end).trimmed()
                           + QStringLiteral(") AND ") + guard;
            }
            return render(b, end).trimmed() + QStringLiteral(" WHERE ") + guard;
        }
        // any other guarded statement runs unguarded only when the guard holds: a SELECT
        if (isWordIn(t_[b], {"SELECT"}))
            return QStringLiteral("SELECT * FROM (") + render(b, end).trimmed() + QStringLiteral(") WHERE ") + guard;
        return render(b, end).trimmed();
    }

    Tokens t_;
    DateColumnLookup dates_;
    QList<int> match_;
    QStringList tables_;
    QHash<QString, QString> aliases_;  // alias or table name (upper) -> table
    QSet<int> removed_;
    QSet<int> concat_;
    QHash<int, QString> replace_;
    QHash<int, QString> suffix_;
    QHash<int, QString> prefix_;   // text written before a token (or the call it starts)
    QSet<int> converted_;          // tokens inside a conversion of a text to a number
    QSet<QString> textAliases_;    // aliases (upper) of text expressions of the select lists
    QString unsupported_;          // a construct that cannot be given the server's answer
    QHash<int, int> markerKinds_;  // "?" token -> DateKind of the column it meets
};

}  // namespace

Statement translateStatement(const QString& statement, const DateColumnLookup& dates)
{
    return Translator(statement, dates).run();
}

QList<Statement> translateBatch(const QString& text, const DateColumnLookup& dates)
{
    QList<Statement> out;
    for (const QString& s : splitStatements(text)) {
        Statement st = translateStatement(s, dates);
        if (st.kind != Statement::Skip)
            out.append(st);
    }
    return out;
}

QString translate(const QString& text, const DateColumnLookup& dates)
{
    QStringList parts;
    for (const Statement& st : translateBatch(text, dates)) {
        if (st.kind == Statement::Exec)
            parts.append(QStringLiteral("EXEC ") + st.sql);
        else
            parts.append(st.sql);
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace platform::sql::sqlite
