#pragma once
// Internal to the data layer: the only place that includes the Firebird OO API.
#include <firebird/Interface.h>
#include <ibase.h>
#include <QString>
#include "data/fb_ref.h"

#include "data/dberror.h"

namespace db::fbapi {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// Firebird's own text for a failed call, and the first error code in it.
QString statusText(const Firebird::IStatus* status);
long statusCode(const Firebird::IStatus* status);
// The error of a failed call: its text, every gds code and the system's error number.
DbError errorOf(const Firebird::IStatus* status);
[[noreturn]] void raise(const Firebird::FbException& e);

// One status wrapper per call site: throws FbException on error.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : Firebird::ThrowStatusWrapper(master()->getStatus()) {}
    ~Status() override { dispose(); }
};

// Ends an object with the call that ends it on the server (free, close, detach). When that
// call fails nothing more can be done with the object: it is only given back.
template <class T, class EndCall>
void endQuietly(Ref<T>& ref, EndCall end) noexcept {
    if (!ref) return;
    try {
        Status st;
        end(ref.get(), &st);
        ref.take();
    } catch (const Firebird::FbException&) {
        ref.reset();
    }
}

}  // namespace db::fbapi
