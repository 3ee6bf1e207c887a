#pragma once
#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of a file or folder (0 when it is not there): files with personal data
// are 0600, the folders made for them 0700.
inline unsigned modo(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}
