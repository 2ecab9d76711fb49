#pragma once
// A lexer for the suite's SQL Server dialect. The dialect translators work on its
// tokens so that nothing inside a quoted literal is ever rewritten.
#include <QList>
#include <QString>
#include <QStringList>

namespace platform::sql {

enum class TokenKind {
    Space,        // blanks, tabs, line breaks
    Comment,      // -- to end of line, or /* ... */
    String,       // '...' with '' inside; N'...' keeps its prefix in text
    QuotedIdent,  // [...] or "..."
    Word,         // identifiers and keywords, including @name, #name, @@name
    Number,       // 12, 12.5, .5, 1e3
    Punct,        // ( ) , ; . = < > <= >= <> != + - * / % ? and the rest
};

struct Token {
    TokenKind kind = TokenKind::Punct;
    QString text;
    bool unterminated = false;  // a literal, quoted name or comment left open at the end

    bool isWord(QStringView w) const { return kind == TokenKind::Word && text.compare(w, Qt::CaseInsensitive) == 0; }
    bool isPunct(QStringView p) const { return kind == TokenKind::Punct && text == p; }
    bool isTrivia() const { return kind == TokenKind::Space || kind == TokenKind::Comment; }
    QString upper() const { return text.toUpper(); }
};

using Tokens = QList<Token>;

Tokens tokenize(QStringView sql);
QString join(const Tokens& tokens);
QString join(const Tokens& tokens, int from, int to);  // [from, to)

// True when some literal, quoted name or comment is left open.
bool hasUnterminated(const Tokens& tokens);

// The content of a String token with its quotes removed and '' made '.
QString stringValue(const Token& t);
// A text as an SQL string literal: quotes around it, apostrophes doubled.
QString quoteString(QStringView text);
// The name inside [..] or "..", or the word itself.
QString identName(const Token& t);

// Index of the next token from `from` on that is not trivia, or tokens.size().
int nextSignificant(const Tokens& tokens, int from);
// Index of the previous token before `from` that is not trivia, or -1.
int prevSignificant(const Tokens& tokens, int from);
// Index of the ")" that closes the "(" at `open`, or -1.
int matchParen(const Tokens& tokens, int open);
// The comma-separated arguments between the "(" at `open` and its ")", each as
// token ranges [first, last) at nesting depth one.
QList<QPair<int, int>> splitArguments(const Tokens& tokens, int open);

// Statements of a text split at ";" outside literals, comments and parentheses;
// empty statements dropped, each trimmed.
QStringList splitAtSemicolons(QStringView sql);

}  // namespace platform::sql
