#pragma once

class QNetworkAccessManager;
class QUrl;

// The run's one network access manager (replies whose manager goes away never finish). Created at
// the first call, owned by the application object.
QNetworkAccessManager *sharedNetworkAccessManager();

// True for an absolute http or https address with a host: the only ones images are loaded from.
bool isWebAddress(const QUrl &url);
