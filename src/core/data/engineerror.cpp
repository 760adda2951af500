/*
 * Adds a translated explanation to an engine error message, after the original text, for each
 * known English phrase the message contains. A fixed table pairs the engine's phrases with
 * sentences marked for translation. explained() scans the whole table in order, so one message can
 * receive several explanations.
 */
#include "engineerror.h"

#include <QObject>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Both members are plain char literals; the meaning is translated only when a message is
// explained.
struct Explanation
{
    const char *engineWords; // as the engine says it, compared regardless of case
    const char *meaning;     // what it means and what to do
};

// SQLite's and PostgreSQL's (libpq's) messages the owner meets when backing up, restoring
// or opening a database.
const Explanation kExplanations[] = {
    {"file is not a database", QT_TRANSLATE_NOOP("EngineError", "这不是数据库文件（或文件已加密、已严重损坏）：请选择本程序的数据库备份文件（.bak）。")},
    {"database disk image is malformed", QT_TRANSLATE_NOOP("EngineError", "数据库文件已损坏：请用最近一次完好的备份恢复，并检查磁盘。")},
    {"database is locked", QT_TRANSLATE_NOOP("EngineError", "数据库正被其他程序使用：请稍后再试，或先关闭其他使用这个数据库的程序。")},
    {"database table is locked", QT_TRANSLATE_NOOP("EngineError", "数据库正被其他程序使用：请稍后再试，或先关闭其他使用这个数据库的程序。")},
    {"unable to open database file", QT_TRANSLATE_NOOP("EngineError", "无法打开数据库文件：请检查文件和它所在的文件夹是否存在、是否有读写权限。")},
    {"disk i/o error", QT_TRANSLATE_NOOP("EngineError", "读写磁盘出错：请检查磁盘或U盘是否连接良好、是否有坏道。")},
    {"database or disk is full", QT_TRANSLATE_NOOP("EngineError", "磁盘已满：请腾出磁盘空间后再试。")},
    {"no space left on device", QT_TRANSLATE_NOOP("EngineError", "磁盘已满：请腾出磁盘空间后再试。")},
    {"attempt to write a readonly database", QT_TRANSLATE_NOOP("EngineError", "数据库文件是只读的：请检查文件的权限，或把它放到可写的文件夹里。")},
    {"permission denied", QT_TRANSLATE_NOOP("EngineError", "没有权限：请检查文件或文件夹的读写权限。")},
    {"no such table", QT_TRANSLATE_NOOP("EngineError", "数据库缺少本程序需要的表：数据库不完整，请用完整的备份恢复，或运行 shdctl check 查看缺少什么。")},
    {"no such column", QT_TRANSLATE_NOOP("EngineError", "数据库缺少本程序需要的列：数据库不完整，请用完整的备份恢复，或运行 shdctl check 查看缺少什么。")},
    {"password authentication failed", QT_TRANSLATE_NOOP("EngineError", "数据库服务器拒绝了用户名或密码：请检查用户名，并在 ~/.pgpass 或环境变量 PGPASSWORD 中填写正确的密码。")},
    {"no password supplied", QT_TRANSLATE_NOOP("EngineError", "数据库服务器要求密码：请在 ~/.pgpass 或环境变量 PGPASSWORD 中填写密码。")},
    {"connection refused", QT_TRANSLATE_NOOP("EngineError", "连接不上数据库服务器：请确认服务器已启动，地址和端口正确，防火墙允许连接。")},
    {"could not connect to server", QT_TRANSLATE_NOOP("EngineError", "连接不上数据库服务器：请确认服务器已启动，地址和端口正确，防火墙允许连接。")},
    {"could not translate host name", QT_TRANSLATE_NOOP("EngineError", "找不到数据库服务器的地址：请检查服务器名称是否写对、网络是否连通。")},
    {"timeout expired", QT_TRANSLATE_NOOP("EngineError", "连接数据库服务器超时：请检查网络，稍后再试。")},
    {"too many connections", QT_TRANSLATE_NOOP("EngineError", "数据库服务器的连接数已满：请稍后再试，或请管理员调高连接数上限。")},
};

} // namespace

QString EngineError::explained(const QString &text)
{
    QString result = text;
    QStringList added;
    for (const Explanation &e : kExplanations) {
        // Each phrase is wrapped in QLatin1String and matched without regard to case. "Database Is
        // Locked" therefore matches too.
        if (!text.contains(QLatin1String(e.engineWords), Qt::CaseInsensitive))
            continue;
        const QString sentence = QObject::tr(e.meaning);
        // Several phrases share one sentence, such as the two lock messages or the two full-disk
        // messages. A sentence already added, or already in the text, is skipped, so explaining an
        // already explained text adds nothing more.
        if (added.contains(sentence) || text.contains(sentence))
            continue;
        added.append(sentence);
        // The original text is kept whole; each sentence starts a new line after it.
        result += u"\n"_s + sentence;
    }
    return result;
}

} // namespace shd
