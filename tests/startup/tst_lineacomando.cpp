// The command-line grammar of the suite's menu, the host part of a server text, and the
// connection texts the start-up builds for an Oracle and a SQL Server server.
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModInicio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Tests that feed fixed texts to the start-up functions and compare what comes out. Each slot
// ending in _data fills the table for the slot of the same name, which then runs once for each
// row. The password and connection tests also touch state shared by the process, so
// textosDeConexion() puts back what it set before the next row begins.
class TstLineaComando : public QObject {
    Q_OBJECT
private slots:
    void lectura_data();
    void claveOcultaEnArgumentos();
    void claveOcultaEnCadaEscritura_data();
    void claveOcultaEnCadaEscritura();
    void lectura();
    void usuarioLogeadoPrevioSinSeparador();
    void obtieneIP_data();
    void obtieneIP();
    void textosDeConexion_data();
    void textosDeConexion();
};

void TstLineaComando::lectura_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QStringList>("esperado");  // modo, servidor, base, usuario, logeado, clave, caja
    // True once the password keyword appears, even if its value is empty or was lost for want of a
    // ";".
    QTest::addColumn<bool>("hayClave");
    // Set when the server or the password runs to the end of the text without a ";"; a trailing
    // mode is accepted as it is and leaves this false.
    QTest::addColumn<bool>("falto");

    // With nothing to read, the till falls back to "1", the value it has when the caller passes no
    // earlier one.
    QTest::newRow("vacia") << "" << QStringList{"", "", "", "", "", "", "1"} << false << false;
    QTest::newRow("menu completo")
        << "@ParametroAdicional=ARTICULOS; @Menu=X; @Server=srv1; @DbName=EMPRESA; @Usuario=ana; "
           "@UsuarioLogeado=ana2; @Password=pw; @Caja=3; orbe@"
        << QStringList{"ARTICULOS", "srv1", "EMPRESA", "ana", "ana2", "pw", "3"} << true << false;
    QTest::newRow("sin mayusculas y en otro orden")
        << "@caja=2; @PASSWORD=Pw; @dbname=B; @server=S; @usuario=u; orbe@"
        << QStringList{"", "S", "B", "u", "u", "Pw", "2"} << true << false;
    // An empty till closed by ";" counts as given, so it replaces the "1" with an empty text.
    QTest::newRow("caja vacia") << "@Server=s; @Caja=;" << QStringList{"", "s", "", "", "", "", ""} << false << false;
    QTest::newRow("logeado vacio vuelve a usuario")
        << "@Usuario=pepe; @UsuarioLogeado = ; orbe@" << QStringList{"", "", "", "pepe", "pepe", "", "1"} << false
        << false;
    // The search for @Usuario stops at the first place those letters appear, here inside
    // @UsuarioLogeado. What follows up to the ";" is "Logeado=luis", and dropping the "=" leaves
    // "Logeadoluis". The order of the two keywords therefore changes the result.
    QTest::newRow("logeado antes que usuario")
        << "@UsuarioLogeado=luis; @Usuario=pepe;"
        << QStringList{"", "", "", "Logeadoluis", "luis", "", "1"} << false << false;
    // Every "=" is taken out of the value and the outer blanks are trimmed, so " a=b=c " reads as
    // "abc".
    QTest::newRow("iguales y blancos fuera") << "@Password= a=b=c ;" << QStringList{"", "", "", "", "", "abc", "1"}
                                             << true << false;
    // The closing word does not end the reading: the till after it still counts.
    QTest::newRow("palabra tras el cierre") << "@Server=s; orbe@ ; @Caja=9;"
                                            << QStringList{"", "s", "", "", "", "", "9"} << false << false;
    QTest::newRow("modo al final sin punto y coma 18")
        << "@Server=s; @ParametroAdicional=ABCDEFGHIJKLMNOPQR" << QStringList{"ABCDEFGHIJKLMNOPQR", "s", "", "", "", "", "1"}
        << false << false;
    // The mode keeps at most 18 characters: of the 22 letters A to V, the last four are dropped.
    // The row before sits exactly on the limit.
    QTest::newRow("modo largo cortado a 18")
        << "@Server=s; @ParametroAdicional=ABCDEFGHIJKLMNOPQRSTUV"
        << QStringList{"ABCDEFGHIJKLMNOPQR", "s", "", "", "", "", "1"} << false << false;
    QTest::newRow("modo corto al final") << "@ParametroAdicional=PXSOL_VENTAS"
                                         << QStringList{"PXSOL_VENTAS", "", "", "", "", "", "1"} << false << false;
    QTest::newRow("servidor sin punto y coma")
        << "@DbName=B; @Usuario=u; @Server=srv1" << QStringList{"", "", "B", "u", "u", "", "1"} << false << true;
    // The value is dropped for lack of a ";", but hayClave still tells that a password was
    // attempted.
    QTest::newRow("clave sin punto y coma") << "@Usuario=u; @Password=secreto"
                                            << QStringList{"", "", "", "u", "u", "", "1"} << true << true;
    QTest::newRow("acceso directo")
        << " ; @server=SRV1; @dbname=EMPRESA; @usuario=ana; @Password=; @ParametroAdicional=; orbe@ ; @UsuarioLogeado = ; @Caja=;"
        << QStringList{"", "SRV1", "EMPRESA", "ana", "ana", "", ""} << true << false;
}

void TstLineaComando::lectura()
{
    QFETCH(QString, linea);
    QFETCH(QStringList, esperado);
    QFETCH(bool, hayClave);
    QFETCH(bool, falto);
    const LineaComandoLeida l = LeerLineaComando(linea);
    // The extra parentheses keep the commas inside the braces from being read as macro arguments.
    // The fields must follow the order given for the "esperado" column.
    QCOMPARE((QStringList{l.parametroAdicional, l.servidor, l.baseDatos, l.usuario, l.usuarioLogeado, l.clave, l.caja}),
             esperado);
    QCOMPARE(l.hayClave, hayClave);
    QCOMPARE(l.faltoSeparador, falto);
}

void TstLineaComando::usuarioLogeadoPrevioSinSeparador()
{
    // With no ";" the earlier values stay; an empty one still falls back to @Usuario.
    LineaComandoLeida l = LeerLineaComando("@Usuario=u; @Caja=5; @UsuarioLogeado=x", "anterior", "7");
    QCOMPARE(l.usuarioLogeado, QStringLiteral("anterior"));
    // This till is closed by ";", so it wins over the earlier "7"; the last check has no ";" and
    // keeps the "7".
    QCOMPARE(l.caja, QStringLiteral("5"));
    l = LeerLineaComando("@Usuario=u; @UsuarioLogeado=x", QString(), "7");
    QCOMPARE(l.usuarioLogeado, QStringLiteral("u"));
    QCOMPARE(LeerLineaComando("@Caja=", QString(), "7").caja, QStringLiteral("7"));
}

void TstLineaComando::obtieneIP_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("ip");
    // The text up to the slash and the text from the colon on are both removed.
    QTest::newRow("prefijo y puerto") << "tcp/srv1:1433" << "srv1";
    QTest::newRow("instancia") << "HOST\\ORBEVIA" << "HOST\\ORBEVIA";
    // Only the first slash cuts: "a/" goes, "b/c" stays, and ":9" is dropped as a port.
    QTest::newRow("dos barras") << "a/b/c:9" << "b/c";
    QTest::newRow("solo puerto") << "srv1:1500" << "srv1";
    QTest::newRow("vacio") << "" << "";
}

void TstLineaComando::obtieneIP()
{
    QFETCH(QString, servidor);
    QFETCH(QString, ip);
    QCOMPARE(ObtieneIP(servidor), ip);
}

void TstLineaComando::textosDeConexion_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("texto");
    // The "#" before the server selects Oracle and is not part of the stored name. The database
    // name becomes the data source, and the user and password of the line go into the text.
    QTest::newRow("oracle") << "@Server=#ORA1; @DbName=XE; @Usuario=ana; @Password=p1; orbe@" << "ORA1"
                            << "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=ana;Password=p1;";
    // For SQL Server the login comes from the installation file, not from the line: "sa_inst"
    // replaces "ana". The protocol prefix and the port are gone from the server name.
    QTest::newRow("sql server") << "@Server=tcp/srv-no-existe.invalid:1433; @DbName=EMPRESA; @Usuario=ana; @Password=p1; orbe@"
                                << "srv-no-existe.invalid"
                                << "PROVIDER=SQLOLEDB;Server=srv-no-existe.invalid;Database =EMPRESA;UId=sa_inst;"
                                   "Pwd=inst_pw;Connect Timeout=5;Encryption=require;";
}

void TstLineaComando::textosDeConexion()
{
    QFETCH(QString, linea);
    QFETCH(QString, servidor);
    QFETCH(QString, texto);
    QTemporaryDir dir;
    const QString ini = dir.filePath("instalacion.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[BaseDeDatos]\nUsuario=sa_inst\nClave=inst_pw\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The file must be in place before the connection is tried, because the SQL Server row expects
    // its login in the text.
    InstalacionConfig::EstablecerArchivo(ini);
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());

    // No such server here: the open fails, the retry is declined and the program ends.
    platform::ScopedScript s;
    // The answer is queued before the call, so the retry question finds it instead of waiting for
    // a person.
    s->push(int(platform::vbNo));
    QString conn;
    bool fin = false;
    try {
        VerificaConexion(false, linea, conn, 3);
    } catch (const FinPrograma& e) {
        // Without this flag, a call that returned normally would skip the exit code check
        // unnoticed.
        fin = true;
        QCOMPARE(e.codigo, int(FinPrograma::SinConexion));
    }
    QVERIFY(fin);
    // The failed open leaves the server and the connection text in the global object, which is
    // what lets them be compared here.
    QCOMPARE(gDB().gServidor, servidor);
    QCOMPARE(gDB().gConnString, texto);
    // Neither the installation's password nor the user's may appear in a message shown along the
    // way; each row puts one of the two in its connection text.
    for (const platform::ShownItem& i : s->shown)
        QVERIFY2(!i.text.contains(QLatin1String("inst_pw")) && !i.text.contains(QLatin1String("p1;")), qPrintable(i.text));
    // The next row needs fresh global objects, and the configuration must stop pointing into a
    // folder that is deleted when this function returns.
    LiberarGDB();
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

// The password's value is overwritten in the program's own arguments (the process list
// shows them) and still read from the kept line; the rest stays.
void TstLineaComando::claveOcultaEnArgumentos()
{
    // Writable buffers, since the masking works in place. The password is split over two
    // arguments, as a shell does with an unquoted blank.
    QByteArray a0("programa"), a1("@Server=sqlite; @DbName=b.db; @Usuario=DEMO; @PASSWORD= se"),
        a2("creto;"), a3("@Caja=2;"), a4("--tipo");
    // Shaped like main's own list: the closing null is not counted in the 5.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    OcultarClaveEnArgumentos(5, argv);
    // Stars replace characters one for one, so the length holds: "= se" gives four stars and
    // "creto" five, while the ";" survives.
    QCOMPARE(QByteArray(argv[1]), QByteArray("@Server=sqlite; @DbName=b.db; @Usuario=DEMO; @PASSWORD****"));
    QCOMPARE(QByteArray(argv[2]), QByteArray("*****;"));
    QCOMPARE(QByteArray(argv[3]), QByteArray("@Caja=2;"));
    QCOMPARE(QByteArray(argv[4]), QByteArray("--tipo"));
    const LineaComandoLeida l = LeerLineaComando(LineaComandoProceso());
    // The kept line joins the arguments with one blank, which becomes part of the password.
    QCOMPARE(l.clave, QStringLiteral("se creto"));
    QCOMPARE(l.caja, QStringLiteral("2"));
}

// Every spelling the parser takes as a password leaves none of it in the arguments, while
// the kept line still gives it; the other arguments stay as written.
void TstLineaComando::claveOcultaEnCadaEscritura_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("clave");  // what the parser reads

    QTest::newRow("blanco en vez de =") << QStringList{"@Usuario=u; @Password secreto;", "@Caja=2;"} << "secreto";
    QTest::newRow("tabulador antes del =") << QStringList{"@Usuario=u; @Password\t=secreto;", "@Caja=2;"} << "secreto";
    QTest::newRow("pegado a la palabra") << QStringList{"@Usuario=u; @Passwordsecreto;", "@Caja=2;"} << "secreto";
    QTest::newRow("dos argumentos") << QStringList{"@Usuario=u;", "@Password", "secreto;", "@Caja=2;"} << "secreto";
    QTest::newRow("= en su propio argumento")
        << QStringList{"@Usuario=u;", "@password", "=", "secreto;", "@Caja=2;"} << "secreto";
    // The parser gives no password without a ";", yet the text is still in the arguments and has
    // to be masked.
    QTest::newRow("sin ; al final") << QStringList{"@Caja=2; @Usuario=u; @Password=secreto"} << "";
    QTest::newRow("no ASCII") << QStringList{"@Usuario=u; @Password=señorío€;", "@Caja=2;"} << "señorío€";
    // U+017F folds to "s" when case is ignored, so the masking must compare keywords as the parser
    // does or this spelling would slip through.
    QTest::newRow("s larga que el parser iguala a s")
        << QStringList{QString::fromUtf8("@Usuario=u; @Pas\u017Fword=secreto;"), "@Caja=2;"} << "secreto";
}

void TstLineaComando::claveOcultaEnCadaEscritura()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, clave);
    QList<QByteArray> datos{QByteArray("programa")};
    for (const QString& a : argumentos)
        datos.append(a.toLocal8Bit());
    // These pointers lead into the buffers held by datos, so that list has to stay alive and
    // unaltered until the last check.
    QList<char*> argv;
    for (QByteArray& d : datos)
        argv.append(d.data());
    argv.append(nullptr);
    OcultarClaveEnArgumentos(int(datos.size()), argv.data());

    const LineaComandoLeida leida = LeerLineaComando(LineaComandoProceso());
    QCOMPARE(leida.clave, clave);
    QByteArray visible;
    for (int i = 1; i < datos.size(); ++i)
        visible += QByteArray(argv[i]) + ' ';
    // The second fragment is the start of the accented password in UTF-8 bytes.
    QVERIFY2(!visible.contains("secreto") && !visible.contains("se\xc3\xb1or"), visible.constData());
    const LineaComandoLeida oculta = LeerLineaComando(QString::fromLocal8Bit(visible));
    // What the parser would read from the visible line is blanks and stars only.
    QString resto = oculta.clave;
    resto.remove(u'*').remove(u' ');
    QVERIFY2(resto.isEmpty(), qPrintable(oculta.clave));
    QCOMPARE(oculta.usuario, QStringLiteral("u"));
    // Only rows that end with the till as a separate argument can make this check. The program's
    // name sits at index 0, so the last argument is at datos.size() - 1.
    if (argumentos.last() == QLatin1String("@Caja=2;"))
        QCOMPARE(QByteArray(argv[datos.size() - 1]), QByteArray("@Caja=2;"));
}

QTEST_GUILESS_MAIN(TstLineaComando)
#include "tst_lineacomando.moc"
