#pragma once

class QNetworkAccessManager;

// The run's one network access manager. A reply whose manager is destroyed never finishes, so
// the manager lives as long as the application object and is never replaced. It keeps no
// cookies.
QNetworkAccessManager *networkAccessManager();
