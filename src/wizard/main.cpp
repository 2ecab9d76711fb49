// KTImportarComprobantes: entry point.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KTImportarComprobantes"));
    std::printf("KTImportarComprobantes: nothing to run yet\n");
    return 0;
}
