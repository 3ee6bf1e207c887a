#pragma once
#include <stdexcept>
#include <string>
#include <QString>

namespace db {

// The one error type of the data layer: carries Firebird's own message text
// (and its first error code) so windows can show it unchanged.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, long code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code) {}
    const QString& message() const { return message_; }
    long code() const { return code_; }

private:
    QString message_;
    long code_;
};

}  // namespace db
