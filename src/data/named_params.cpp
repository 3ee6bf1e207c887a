#include "data/statement.h"

namespace db {

ParsedSql parseNamedParameters(const QString& text) {
    ParsedSql out;
    const int n = int(text.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside: the loop simply re-enters the literal.
            const int end = text.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end + 1;
            out.sql += text.mid(i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const int end = text.indexOf('\n', i);
            const int stop = end < 0 ? n : end;
            out.sql += text.mid(i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = text.indexOf("*/", i + 2);
            const int stop = end < 0 ? n : end + 2;
            out.sql += text.mid(i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && isNameChar(text[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            out.names << text.mid(i + 1, j - i - 1).toLower();
            out.sql += '?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

}  // namespace db
