/*
 * Cuts SQL Server text into tokens in one left-to-right pass and offers index-based helpers to
 * walk, match and slice the resulting list. The tokens cover the input without gaps, blanks and
 * comments included, so joining them all gives back the same text. Nothing is rejected: a literal,
 * quoted name or comment that runs to the end is only flagged, and the caller has to ask for that.
 * Quotes and parentheses inside literals sit within a single token, which lets the helpers count
 * parentheses and commas by looking at punctuation alone.
 */
#include "platform/sql/SqlTokenizer.h"

namespace platform::sql {

namespace {
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}
}  // namespace

// The order of the tests matters: comments come before punctuation, N'...' before words and ".5"
// before a lone point. Each branch moves `i` on by at least one character, so the loop ends.
Tokens tokenize(QStringView s)
{
    Tokens out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&](TokenKind k, qsizetype from, qsizetype to, bool open = false) {
        out.append(Token{k, s.mid(from, to - from).toString(), open});
    };
    // Moves past the closing `close` of a literal or quoted name (a doubled one stands for
    // itself); false when the text ends first.
    auto scanQuoted = [&](QChar close) {
        // Expects `i` just past the opening mark. In '''' the middle two apostrophes are skipped
        // as a pair and the fourth one closes.
        while (i < n) {
            if (s[i] == close) {
                if (i + 1 < n && s[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line break is left for a Space token, so text put after the comment's token list
            // position still starts on a new line.
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            push(TokenKind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i += 2;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    i += 2;
                    closed = true;
                    break;
                }
                ++i;
            }
            push(TokenKind::Comment, start, i, !closed);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            i += (c == u'\'') ? 1 : 2;
            const bool closed = scanQuoted(u'\'');
            push(TokenKind::String, start, i, !closed);
        } else if (c == u'[' || c == u'"') {
            ++i;
            const bool closed = scanQuoted(c == u'[' ? u']' : u'"');
            push(TokenKind::QuotedIdent, start, i, !closed);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            // The point is taken even with no digit after it, so "12." is one Number; "1.5.2"
            // gives "1.5" and ".2".
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                // Looks ahead with `j` so that `i` moves only for a real exponent: "1e3" is a
                // Number, while "1e+" falls back to the word "1e" and a "+".
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            // A number glued to letters ("1A") is a word, as in the server's lexer.
            if (i < n && isWordPart(s[i]) && !s[i].isDigit()) {
                while (i < n && isWordPart(s[i]))
                    ++i;
                push(TokenKind::Word, start, i);
            } else {
                push(TokenKind::Number, start, i);
            }
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(s[i]))
                ++i;
            push(TokenKind::Word, start, i);
        } else {
            // Pairs are tried before single characters; otherwise ">=" would come out as two
            // tokens and never equal a two-character operator in isPunct.
            static const char* const two[] = {"<=", ">=", "<>", "!=", "||", "!<", "!>", "+=", "-="};
            bool matched = false;
            if (i + 1 < n) {
                for (const char* op : two) {
                    if (s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                        i += 2;
                        matched = true;
                        break;
                    }
                }
            }
            if (!matched)
                ++i;
            push(TokenKind::Punct, start, i);
        }
    }
    return out;
}

QString join(const Tokens& tokens)
{
    return join(tokens, 0, int(tokens.size()));
}

QString join(const Tokens& tokens, int from, int to)
{
    QString out;
    for (int i = std::max(0, from); i < to && i < tokens.size(); ++i)
        out += tokens[i].text;
    return out;
}

bool hasUnterminated(const Tokens& tokens)
{
    // In a list from tokenize() only the last token can be open, since an unclosed scan consumes
    // the rest of the text.
    for (const auto& t : tokens)
        if (t.unterminated)
            return true;
    return false;
}

QString stringValue(const Token& t)
{
    QStringView v(t.text);
    if (v.startsWith(u'N') || v.startsWith(u'n'))
        v = v.mid(1);
    if (v.startsWith(u'\''))
        v = v.mid(1);
    // An open literal keeps its last apostrophe, which is half of a doubled one: 'abc'' yields
    // abc'. The outer quotes must go before the pairs are halved, or they would be paired with
    // inner ones.
    if (!t.unterminated && v.endsWith(u'\''))
        v.chop(1);
    QString out = v.toString();
    out.replace(QStringLiteral("''"), QStringLiteral("'"));
    return out;
}

QString quoteString(QStringView text)
{
    QString out = text.toString();
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString identName(const Token& t)
{
    if (t.kind != TokenKind::QuotedIdent)
        return t.text;
    // A length of -1 takes everything after the opening mark, as an open name has no closing one
    // to drop.
    QString inner = t.text.mid(1, t.unterminated ? -1 : t.text.size() - 2);
    if (t.text.startsWith(u'['))
        inner.replace(QStringLiteral("]]"), QStringLiteral("]"));
    else
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

int nextSignificant(const Tokens& tokens, int from)
{
    // A start beyond the end comes back unchanged, so callers test for >= size(), not equality.
    int i = std::max(0, from);
    while (i < tokens.size() && tokens[i].isTrivia())
        ++i;
    return i;
}

int prevSignificant(const Tokens& tokens, int from)
{
    // The token at `from` itself is excluded. A negative `from` gives a result below -1, so test
    // for < 0.
    int i = std::min(from, int(tokens.size())) - 1;
    while (i >= 0 && tokens[i].isTrivia())
        --i;
    return i;
}

int matchParen(const Tokens& tokens, int open)
{
    if (open < 0 || open >= tokens.size() || !tokens[open].isPunct(u"("))
        return -1;
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (tokens[i].isPunct(u"("))
            ++depth;
        else if (tokens[i].isPunct(u")") && --depth == 0)
            return i;
    }
    return -1;
}

QList<QPair<int, int>> splitArguments(const Tokens& tokens, int open)
{
    QList<QPair<int, int>> args;
    const int close = matchParen(tokens, open);
    if (close < 0)
        return args;
    int depth = 0;
    int start = open + 1;
    for (int i = open + 1; i < close; ++i) {
        if (tokens[i].isPunct(u"("))
            ++depth;
        else if (tokens[i].isPunct(u")"))
            --depth;
        else if (depth == 0 && tokens[i].isPunct(u",")) {
            args.append({start, i});
            start = i + 1;
        }
    }
    // "()" has no arguments, but "(a,)" has two, the second an empty range. Blanks alone between
    // the parentheses count as one argument.
    if (start < close || !args.isEmpty())
        args.append({start, close});
    return args;
}

QStringList splitAtSemicolons(QStringView sql)
{
    const Tokens tokens = tokenize(sql);
    QStringList out;
    int depth = 0;
    int start = 0;
    auto flush = [&](int end) {
        const QString stmt = join(tokens, start, end).trimmed();
        if (!stmt.isEmpty())
            out.append(stmt);
    };
    for (int i = 0; i < tokens.size(); ++i) {
        // A stray ")" leaves the depth at zero; a negative depth would stop later semicolons from
        // splitting.
        if (tokens[i].isPunct(u"("))
            ++depth;
        else if (tokens[i].isPunct(u")"))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && tokens[i].isPunct(u";")) {
            flush(i);
            start = i + 1;
        }
    }
    flush(int(tokens.size()));
    return out;
}

}  // namespace platform::sql
