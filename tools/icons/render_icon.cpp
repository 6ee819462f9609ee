// Renders the application's SVG icon as square PNGs for the desktop's icon theme, which looks for
// fixed sizes before it falls back to the scalable one.
// Usage: qrv_render_icon <icon.svg> <size>:<out.png> [<size>:<out.png> ...]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: qrv_render_icon <icon.svg> <size>:<out.png> ...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "qrv_render_icon: %s is not a readable SVG\n", qPrintable(args[1]));
        return 1;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        const qsizetype colon = args[i].indexOf(QLatin1Char(':'));
        bool ok = false;
        const int side = colon > 0 ? args[i].left(colon).toInt(&ok) : 0;
        if (!ok || side < 16 || side > 1024) {
            std::fprintf(stderr, "qrv_render_icon: %s is not <size>:<out.png> with a size of 16 to 1024\n",
                         qPrintable(args[i]));
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter, QRectF(0, 0, side, side));
        }
        // Written whole or not at all: a failed run leaves no half picture for the install.
        QSaveFile out(args[i].mid(colon + 1));
        if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
            std::fprintf(stderr, "qrv_render_icon: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
