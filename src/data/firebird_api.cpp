#include "data/firebird_api.h"

#include "data/dberror.h"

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
    return QString::fromUtf8(buf).trimmed();
}

long statusCode(const Firebird::IStatus* status) {
    const intptr_t* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    return (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
}

void raise(const Firebird::FbException& e) {
    throw DbError(statusText(e.getStatus()), statusCode(e.getStatus()));
}

}  // namespace db::fbapi
