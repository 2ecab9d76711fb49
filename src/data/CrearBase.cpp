/*
 * Builds a new SQLite file from SQL scripts and makes SQLite refuse values that do not suit a
 * column's declared type. CrearBaseSqlite runs the scripts in one transaction and after each one
 * asks ControlesFaltantes for the triggers of tables that have none; that goes through
 * ControlesDeTabla for the table and ControlDeColumna for each column's WHEN clauses. The steps
 * are tied together by the trigger name: ControlesDeTabla writes KT_TIPOS_INS_ plus the table name
 * and ControlesFaltantes searches for that same text, so the prefix must change in both places or
 * in neither.
 */
#include "data/CrearBase.h"
#include "data/SelloSqlite.h"

#include "data/ActualizarBase.h"
#include "data/Conexion.h"
#include "platform/os/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QUuid>
#include <sqlite3.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString CarpetaEsquema()
{
    // Taken as given: no test that schema.sql is there, unlike the folders beside the program.
    const QString env = qEnvironmentVariable("KT_DB_DIR");
    if (!env.isEmpty())
        return env;
    // Without an application object the path stays empty, so the loop below accepts no folder and
    // the choice falls to KT_SOURCE_DIR or the working directory.
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    for (const QString& rel : {QStringLiteral("../share/KTImportarComprobantes/db"), QStringLiteral("../db"),
                               QStringLiteral("db")}) {
        // For a program in /opt/kt/bin the first candidate is
        // /opt/kt/bin/../share/KTImportarComprobantes/db, which cleanPath shortens to
        // /opt/kt/share/KTImportarComprobantes/db.
        const QString d = QDir(app).absoluteFilePath(rel);
        if (!app.isEmpty() && QFileInfo::exists(d + QStringLiteral("/schema.sql")))
            return QDir::cleanPath(d);
    }
    const QString src = qEnvironmentVariable("KT_SOURCE_DIR");
    if (!src.isEmpty())
        return QDir(src).absoluteFilePath(QStringLiteral("db"));
    return QDir::current().absoluteFilePath(QStringLiteral("db"));
}

namespace {

QString nombreSql(const QString& n)
{
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b". The copy is needed
    // because replace edits the string it is called on.
    return QLatin1Char('"') + QString(n).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString textoSql(const QString& t)
{
    return QLatin1Char('\'') + QString(t).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

QStringList ControlDeColumna(const QString& tabla, const QString& columna, const QString& tipoDeclarado)
{
    // The pattern is not anchored at the end. DECIMAL(18,4) gives DECIMAL, 18 and 4; VARCHAR(50)
    // leaves the third group empty; DOUBLE PRECISION matches by its first word. An empty type does
    // not match and gets no check.
    static const QRegularExpression forma(
        QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    const auto m = forma.match(tipoDeclarado);
    if (!m.hasMatch())
        return {};
    const QString base = m.captured(1).toUpper();
    const QString v = QStringLiteral("NEW.") + nombreSql(columna);
    const QString donde = QStringLiteral(" (%1.%2)").arg(tabla, columna);
    auto error = [&](const QString& mensaje) { return QStringLiteral("RAISE(ABORT, %1)").arg(textoSql(mensaje + donde)); };
    static const QStringList enteros{"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT"};
    static const QStringList decimales{"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY", "FLOAT", "REAL", "DOUBLE"};
    static const QStringList textos{"CHAR", "VARCHAR", "NCHAR", "NVARCHAR"};
    QStringList casos;
    if (enteros.contains(base)) {
        // After the column's affinity a number text is already a number: what is still text
        // (or a fraction, which the server would not keep) cannot be stored as the server does.
        casos << QStringLiteral("WHEN typeof(%1) NOT IN ('integer', 'null') THEN %2")
                     .arg(v, error(QStringLiteral("Conversion failed when converting the value to data type int.")));
    } else if (decimales.contains(base)) {
        // Two names at most: a longer list builds a lookup table on every row written.
        casos << QStringLiteral("WHEN typeof(%1) IN ('text', 'blob') THEN %2")
                     .arg(v, error(QStringLiteral("Error converting data type varchar to numeric.")));
        // Only DECIMAL and NUMERIC with a written precision get the range check; the other number
        // types stop at the type test.
        if (!m.captured(2).isEmpty() && (base == u"DECIMAL" || base == u"NUMERIC")) {
            // DECIMAL(5,2) gives 5 - 2 = 3, so the limit is 1e3: 999.99 passes and 1000 is
            // refused. With DECIMAL(5) the scale group is empty, toInt gives 0 and the limit is
            // 1e5. A NULL makes the comparison NULL, which is not true, so it passes.
            const int precision = m.captured(2).toInt();
            const int escala = m.captured(3).toInt();
            casos << QStringLiteral("WHEN abs(%1) >= 1e%2 THEN %3")
                         .arg(v)
                         .arg(precision - escala)
                         .arg(error(QStringLiteral("Arithmetic overflow error converting numeric to data type numeric.")));
        }
    } else if (textos.contains(base) && !m.captured(2).isEmpty()) {
        // The server drops trailing blanks that do not fit without complaint.
        casos << QStringLiteral("WHEN length(rtrim(%1, ' ')) > %2 THEN %3")
                     .arg(v, m.captured(2), error(QStringLiteral("String or binary data would be truncated.")));
    }
    return casos;
}

QStringList ControlesDeTabla(const QString& tabla, const QList<QPair<QString, QString>>& columnas, bool temporales)
{
    QStringList casos;
    for (const auto& c : columnas)
        casos << ControlDeColumna(tabla, c.first, c.second);
    // A CASE without a WHEN is a syntax error in SQLite, so a table without checks must get no
    // trigger.
    if (casos.isEmpty())
        return {};
    // One CASE serves the whole row: the first true WHEN, in column order, aborts the write with
    // its message. When none is true the CASE is NULL and the write goes on.
    const QString cuerpo = QStringLiteral("SELECT CASE ") + casos.join(u' ') + QStringLiteral(" END;");
    QStringList out;
    for (const char* evento : {"INSERT", "UPDATE"}) {
        const QString nombre = QStringLiteral("KT_TIPOS_%1_%2").arg(QLatin1String(evento).left(3), tabla);
        // A TEMP trigger lives in the temp schema, so its table is named with main. in front. The
        // arguments are replaced in a single pass, so a percent sign in a name is not taken for a
        // marker.
        out << QStringLiteral("CREATE %1TRIGGER %2 BEFORE %3 ON %4%5 BEGIN %6 END;")
                   .arg(temporales ? QStringLiteral("TEMP ") : QString(), nombreSql(nombre), QLatin1String(evento),
                        temporales ? QStringLiteral("main.") : QString(), nombreSql(tabla), cuerpo);
    }
    return out;
}

QStringList ControlesFaltantes(const QSqlDatabase& db, bool temporales)
{
    QSqlQuery q(db);
    // Looks for the INSERT trigger only; the UPDATE one is made together with it. TEMP triggers
    // are listed in sqlite_temp_master, not here, so with temporales a second call on the same
    // connection returns the same statements again.
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                          "AND NOT EXISTS (SELECT 1 FROM sqlite_master t WHERE t.type = 'trigger' "
                          "AND t.name = 'KT_TIPOS_INS_' || sqlite_master.name)"));
    QStringList tablas;
    while (q.next())
        tablas << q.value(0).toString();
    QStringList out;
    for (const QString& t : tablas) {
        QSqlQuery c(db);
        // In the rows of table_info, value 1 is the column name and value 2 its declared type.
        c.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(nombreSql(t)));
        QList<QPair<QString, QString>> columnas;
        while (c.next())
            columnas.append({c.value(1).toString(), c.value(2).toString()});
        out << ControlesDeTabla(t, columnas, temporales);
    }
    return out;
}

bool CrearBaseSqlite(const QString& archivo, const QStringList& scripts, QString* error)
{
    auto fallo = [&](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    if (QFileInfo::exists(archivo))
        return fallo(QStringLiteral("El archivo ya existe: %1").arg(archivo));
    // The folders it makes hold the books: the user's alone, whatever the umask.
    platform::makePrivatePath(QFileInfo(archivo).absolutePath());
    {
        // The file holds the users' passwords and the books: readable by its owner only,
        // from its first byte (the journal files take the same mode from it).
        const int fd = ::open(QFile::encodeName(archivo).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        // O_EXCL makes the open fail if the file appeared after the test above. This return comes
        // before the cleanup at the end, so that cleanup removes only a file this call made.
        if (fd < 0)
            return fallo(QStringLiteral("No se puede crear %1: %2").arg(archivo, QString::fromLocal8Bit(strerror(errno))));
        ::close(fd);
    }
    const QString nombre = QStringLiteral("kt_crear_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    QString mensaje;
    {
        instalarSelloSqlite();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open()) {
            ok = false;
            mensaje = db.lastError().text();
        } else {
            registrarColaciones(db);
            // The variant holds a sqlite3 pointer and data() is the address of that pointer, hence
            // the single dereference. It is needed because sqlite3_exec runs a script of many
            // statements, while the driver takes one at a time.
            const QVariant h = db.driver()->handle();
            sqlite3* s = *static_cast<sqlite3* const*>(h.data());
            auto exec = [&](const QByteArray& sql) {
                char* err = nullptr;
                if (sqlite3_exec(s, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                    mensaje = QString::fromUtf8(err ? err : "error");
                    sqlite3_free(err);
                    return false;
                }
                return true;
            };
            // Each table a script creates gets its type and length checks before the next
            // script fills it.
            auto controlar = [&] {
                // Runs inside the open transaction, so it sees the tables just created. Rows a
                // script puts into a table it creates itself are already in by then and are not
                // checked.
                for (const QString& sql : ControlesFaltantes(db, false))
                    if (!exec(sql.toUtf8()))
                        return false;
                return true;
            };
            // Foreign keys are checked as the rows go in (the pragma has no effect once the
            // transaction is open), deferred ones at COMMIT.
            ok = exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; BEGIN;");
            // A script must not hold BEGIN or COMMIT: SQLite refuses a nested BEGIN, and a COMMIT
            // would end the common transaction early.
            for (const QString& f : scripts) {
                if (!ok)
                    break;
                QFile in(f);
                if (!in.open(QIODevice::ReadOnly)) {
                    ok = false;
                    mensaje = QStringLiteral("No se puede leer %1").arg(f);
                    break;
                }
                ok = exec(in.readAll()) && controlar();
                if (!ok)
                    mensaje = QFileInfo(f).fileName() + QStringLiteral(": ") + mensaje;
            }
            // Made from this build's schema: no upgrade step is due at its first open.
            if (ok) {
                ok = exec(QByteArray("PRAGMA user_version = ") + QByteArray::number(VersionEsquemaActual()) + ';');
                if (!ok)
                    mensaje = QStringLiteral("user_version: ") + mensaje;
            }
            if (ok) {
                // A broken deferred foreign key shows only here; SQLite then leaves the
                // transaction open, which is why a failed COMMIT also reaches the ROLLBACK.
                ok = exec("COMMIT;");
                if (!ok)
                    mensaje = QStringLiteral("COMMIT: ") + mensaje;
            }
            if (!ok)
                exec("ROLLBACK;");
            db.close();
        }
    }
    // db had to go out of scope with the block above: Qt warns that a connection is still in use
    // when it is removed while a QSqlDatabase refers to it.
    QSqlDatabase::removeDatabase(nombre);
    if (!ok) {
        QFile::remove(archivo);
        QFile::remove(archivo + QStringLiteral("-wal"));
        QFile::remove(archivo + QStringLiteral("-shm"));
        return fallo(mensaje);
    }
    return true;
}
