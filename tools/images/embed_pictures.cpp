// Writes the bundle's PNG pictures as decoded pixels for the application library, so that showing
// one at run time needs no image reader (Qt's looks through every image-format plugin of the
// system before it reads even a PNG).
//
//   qrv_embed_pictures <output.cpp> [<path under assets/>=<file.png> ...]
//
// Each picture is kept as premultiplied ARGB32, compressed with qCompress; the output is constant
// data only (see app/widget/embedded_pictures.h). A file that is not a readable PNG fails the build.
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "qrv_embed_pictures: %s\n", qPrintable(message));
    return 1;
}

QByteArray bytesOf(const QByteArray &data)
{
    QByteArray text;
    text.reserve(data.size() * 5);
    for (qsizetype i = 0; i < data.size(); ++i) {
        text += QByteArray::number(uchar(data[i]));
        text += (i % 24 == 23) ? ",\n" : ",";
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return fail(QStringLiteral("usage: qrv_embed_pictures <output.cpp> [<path>=<file.png> ...]"));

    QByteArray data;
    QByteArray rows;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return fail(QStringLiteral("%1 is not <path>=<file.png>").arg(argument));
        const QString path = argument.left(equals);
        const QString file = argument.mid(equals + 1);
        if (path.contains(QLatin1Char('"')) || path.contains(QLatin1Char('\\')))
            return fail(QStringLiteral("%1: a path may hold neither quotes nor backslashes").arg(path));
        QImageReader reader(file, QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return fail(QStringLiteral("%1: %2").arg(file, reader.errorString()));
        if (image.bytesPerLine() != qsizetype(image.width()) * 4)
            return fail(QStringLiteral("%1: unexpected line length").arg(file));
        const QByteArray packed =
            qCompress(QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()), 9);
        const QByteArray name = "k" + QByteArray::number(i - 2);
        data += "const unsigned char " + name + "[] = {\n" + bytesOf(packed) + "};\n";
        rows += "    {\"" + path.toUtf8() + "\", " + QByteArray::number(image.width()) + ", " +
                QByteArray::number(image.height()) + ", " + name + ", sizeof " + name + "},\n";
    }

    QByteArray out = "// Written by qrv_embed_pictures at build time; do not edit.\n"
                     "#include \"widget/embedded_pictures.h\"\n\n"
                     "namespace {\n\n" +
                     data;
    if (rows.isEmpty()) {
        out += "\n} // namespace\n\nstd::span<const EmbeddedPicture> embeddedPictures() { return {}; }\n";
    } else {
        out += "\nconst EmbeddedPicture kPictures[] = {\n" + rows +
               "};\n\n} // namespace\n\nstd::span<const EmbeddedPicture> embeddedPictures() { return kPictures; }\n";
    }

    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size() || !output.commit())
        return fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[1])));
    return 0;
}
