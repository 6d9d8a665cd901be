#include "settingsstore.h"

#include "settingsdefaults.h"
#include "settingskeys.h"

#include <QSettings>

namespace K = SettingsKeys;
namespace D = SettingsDefaults;

namespace {
QString fullKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}
} // namespace

SettingsStore::SettingsStore() : m_settings(std::make_unique<QSettings>(K::Organization, K::Application)) {}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::contains(const QString &group, const QString &key) const
{
    return m_settings->contains(fullKey(group, key));
}

QString SettingsStore::readString(const QString &group, const QString &key) const
{
    const QVariant value = m_settings->value(fullKey(group, key));
    if (!value.isValid())
        return {};
    // A list (a value with commas in an INI file) is not a string value.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString SettingsStore::readString(const QString &group, const QString &key, const QString &fallback) const
{
    if (!contains(group, key))
        return fallback;
    return readString(group, key);
}

std::optional<int> SettingsStore::readIntOptional(const QString &group, const QString &key) const
{
    const QVariant value = m_settings->value(fullKey(group, key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    int result = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        result = value.toInt(&ok);
        break;
    case QMetaType::QString:
        result = value.toString().trimmed().toInt(&ok);
        break;
    default:
        break;
    }
    if (!ok)
        return std::nullopt;
    return result;
}

int SettingsStore::readInt(const QString &group, const QString &key, int fallback) const
{
    return readIntOptional(group, key).value_or(fallback);
}

void SettingsStore::writeString(const QString &group, const QString &key, const QString &value)
{
    m_settings->setValue(fullKey(group, key), value);
}

void SettingsStore::writeInt(const QString &group, const QString &key, int value)
{
    m_settings->setValue(fullKey(group, key), value);
}

void SettingsStore::remove(const QString &group, const QString &key)
{
    m_settings->remove(fullKey(group, key));
}

bool SettingsStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

QString SettingsStore::dbPath()
{
    QString path = readString(K::Path, K::DBPath);
    if (path.isEmpty()) {
        path = D::dbPath();
        writeString(K::Path, K::DBPath, path);
        sync();
    }
    return path;
}

QString SettingsStore::zipPath()
{
    QString path = readString(K::Path, K::ZIPPath);
    if (path.isEmpty()) {
        path = D::zipPath();
        writeString(K::Path, K::ZIPPath, path);
        sync();
    }
    return path;
}

SettingsCopies SettingsStore::readCopies() const
{
    auto text = [this](const QString &group, const QString &key, const QString &fallback) {
        const QString value = readString(group, key);
        return value.isEmpty() ? fallback : value;
    };
    SettingsCopies c;
    c.BACKUPPath = text(K::Path, K::BACKUPPath, D::backupPath());
    c.GRIDPass = text(K::Path, K::GRIDPass, D::gridPath());
    c.SV_IP1 = text(K::Path, K::SV_IP1, D::SV_IP1);
    c.SV_IP2 = text(K::Path, K::SV_IP2, D::SV_IP2);
    c.SV_IP3 = text(K::Path, K::SV_IP3, D::SV_IP3);
    c.SV_IP4 = text(K::Path, K::SV_IP4, D::SV_IP4);
    c.SV_NAME = text(K::Path, K::SV_NAME, D::SV_NAME);
    c.SV_CONNECT = text(K::Path, K::SV_CONNECT, D::SV_CONNECT);
    c.SV_PROTOCOL = text(K::Path, K::SV_PROTOCOL, D::SV_PROTOCOL);
    c.SV_ALLOW_PLAIN = text(K::Path, K::SV_ALLOW_PLAIN, K::False);
    c.NTPServer = text(K::Path, K::NTPServer, D::ntpServer());
    c.NTPServerFlg = text(K::Path, K::NTPServerFlg, K::False);
    const QString db = readString(K::Path, K::DBPath);
    c.OS_BIT = text(K::Path, K::OS_BIT, D::osBitFor(db.isEmpty() ? D::dbPath() : db));

    // On this platform the database lives on this computer unless the user chose a server.
    c.Server = text(K::Kankyo, K::Server, K::True);
    c.GridSave = text(K::Kankyo, K::GridSave, K::True);
    c.ShowHint = text(K::Kankyo, K::ShowHint, K::True);
    c.AutoBackUp = text(K::Kankyo, K::AutoBackUp, K::True);
    c.AutoRefresh = text(K::Kankyo, K::AutoRefresh, K::True);
    c.AutoBackUpDisplay = text(K::Kankyo, K::AutoBackUpDisplay, D::AutoBackUpDisplay);
    c.TitleFromColor = readInt(K::Kankyo, K::TitleFromColor, D::TitleFromColor);
    c.TitleColor = readInt(K::Kankyo, K::TitleColor, D::TitleColor);
    c.TitleFontColor = readInt(K::Kankyo, K::TitleFontColor, D::TitleFontColor);
    c.ReadOnlyColor = readInt(K::Kankyo, K::ReadOnlyColor, D::ReadOnlyColor);
    c.GridColor = readInt(K::Kankyo, K::GridColor, D::GridColor);
    c.EnterColor = readInt(K::Kankyo, K::EnterColor, D::EnterColor);
    c.SelectGridBorderColor = readInt(K::Kankyo, K::SelectGridBorderColor, D::SelectGridBorderColor);
    c.SelectGridColor = readInt(K::Kankyo, K::SelectGridColor, D::SelectGridColor);
    c.BackUpCountMax = readInt(K::Kankyo, K::BackUpCountMax, D::BackUpCountMax);
    return c;
}

QStringList SettingsStore::customColours() const
{
    QStringList colours = D::customColours();
    for (int i = 0; i < colours.size(); ++i) {
        const QString value = readString(K::PColor, D::customColourKey(i));
        if (!value.isEmpty())
            colours[i] = value;
    }
    return colours;
}

void SettingsStore::writeCustomColours(const QStringList &colours)
{
    for (int i = 0; i < colours.size() && i < 16; ++i)
        writeString(K::PColor, D::customColourKey(i), colours.at(i));
}

bool SettingsStore::formulaGuard() const
{
    const QString value = readString(K::FClocklog, K::CSVFormulaGuard);
    return value.isEmpty() ? D::CSVFormulaGuard : value != K::False;
}

void SettingsStore::setFormulaGuard(bool on)
{
    writeString(K::FClocklog, K::CSVFormulaGuard, on ? K::True : K::False);
}
