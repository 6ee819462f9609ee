#pragma once

class QUrl;

// True for an absolute http or https address with a host: the only ones images are loaded from.
bool isWebAddress(const QUrl &url);
