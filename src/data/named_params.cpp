/*
 * Scans SQL text once, skipping quoted literals, line comments and block comments, and hands each
 * other stretch to `plain` and each ":name" to `parameter`, lowercased. parseNamedParameters
 * builds on it, replacing each reference with "?" and listing names in order of appearance, so a
 * name used twice is listed twice.
 */
#include "data/statement.h"

namespace db {

void splitNamedParameters(const QString& text, const std::function<void(QStringView)>& plain,
                          const std::function<void(const QString&)>& parameter) {
    const int n = int(text.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    int run = 0;  // start of the text not yet handed on
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside: the loop simply re-enters the literal.
            const int end = text.indexOf(c, i + 1);
            // An unterminated literal runs to the end of the text, so nothing after it is taken as
            // a parameter.
            i = end < 0 ? n : end + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const int end = text.indexOf('\n', i);
            // A line comment stops at the newline itself, which is then scanned as plain text.
            i = end < 0 ? n : end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = text.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == ':' && i + 1 < n && isNameChar(text[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            // Only non-empty stretches are passed on, so two adjacent references give no empty
            // plain call.
            if (i > run) plain(QStringView(text).mid(run, i - run));
            parameter(text.mid(i + 1, j - i - 1).toLower());
            run = i = j;
        } else {
            ++i;
        }
    }
    if (n > run) plain(QStringView(text).mid(run, n - run));
}

ParsedSql parseNamedParameters(const QString& text) {
    ParsedSql out;
    splitNamedParameters(
        text, [&out](QStringView t) { out.sql += t; },
        [&out](const QString& name) {
            out.names << name;
            out.sql += QLatin1Char('?');
        });
    return out;
}

}  // namespace db
