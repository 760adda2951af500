/*
 * Hands out the single Session, built on first call.
 */
#include "session.h"

namespace shd {

Session &Session::instance()
{
    static Session s;
    return s;
}

} // namespace shd
