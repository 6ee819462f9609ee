#pragma once

#include <QtGlobal>

// The toolkit is built with hidden symbols: what others may use carries TK_EXPORT (classes and
// functions of its headers; templates and inline code need none). A class or function used from
// outside without it fails at link time with an undefined reference.
#if defined(TK_BUILDING_TOOLKIT)
#define TK_EXPORT Q_DECL_EXPORT
#else
#define TK_EXPORT Q_DECL_IMPORT
#endif

// For the native plugins' libraries: the classes they offer to the host and to tests.
#define TK_PLUGIN_EXPORT Q_DECL_EXPORT
