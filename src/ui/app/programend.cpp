#include "programend.h"

#include <QCoreApplication>

namespace shd {

namespace {
std::function<void()> g_handler;
bool g_requested = false;
} // namespace

void ProgramEnd::request()
{
    g_requested = true;
    if (g_handler)
        g_handler();
    else
        QCoreApplication::exit(0); // leaves nested loops (a modal dialog) as well as the main one
}

bool ProgramEnd::requested()
{
    return g_requested;
}

void ProgramEnd::setHandler(std::function<void()> handler)
{
    g_handler = std::move(handler);
}

void ProgramEnd::reset()
{
    g_requested = false;
}

} // namespace shd
