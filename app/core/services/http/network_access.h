#pragma once

class QNetworkAccessManager;

// The run's one network access manager (replies whose manager goes away never finish). Created at
// the first call, owned by the application object.
QNetworkAccessManager *sharedNetworkAccessManager();
