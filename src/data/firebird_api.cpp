/*
 * Gives the data layer the Firebird master, util and provider interfaces, and turns a failed
 * call's status vector into text or a DbError. master and provider are fetched once, on first use,
 * through function-local statics, while util is asked of master on each call.
 */
#include "data/firebird_api.h"

#include "data/dberror.h"

#include <vector>

namespace db::fbapi {

Firebird::IMaster* master() {
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util() { return master()->getUtilInterface(); }

Firebird::IProvider* provider() {
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

QString statusText(const Firebird::IStatus* status) {
    char buf[2048];
    util()->formatStatus(buf, sizeof(buf), const_cast<Firebird::IStatus*>(status));
    // The formatted text is trimmed of surrounding whitespace.
    return QString::fromUtf8(buf).trimmed();
}

long statusCode(const Firebird::IStatus* status) {
    const intptr_t* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    // A code is read only when the vector opens with a gds pair; an absent vector or any other
    // first kind gives 0.
    return (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
}

DbError errorOf(const Firebird::IStatus* status) {
    std::vector<long> codes;
    int unixError = 0, windowsError = 0;
    const intptr_t* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    // Pairs of kind and value, a counted string taking two values; isc_arg_end closes it.
    for (; v && *v != isc_arg_end; v += 2) {
        switch (v[0]) {
            case isc_arg_gds:
                codes.push_back(long(v[1]));
                break;
            case isc_arg_unix:
                // Only the first nonzero system error of each kind is kept, while every gds code
                // is collected.
                if (!unixError) unixError = int(v[1]);
                break;
            case isc_arg_win32:
                if (!windowsError) windowsError = int(v[1]);
                break;
            case isc_arg_cstring:
                // This extra step and the loop's own step of two together skip the count and the
                // pointer of the counted string.
                ++v;
                break;
            default:
                break;
        }
    }
    return DbError(statusText(status), std::move(codes), unixError, windowsError);
}

// Never returns: the status is always rethrown as a DbError.
void raise(const Firebird::FbException& e) { throw errorOf(e.getStatus()); }

}  // namespace db::fbapi
