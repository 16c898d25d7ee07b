// The language of a clsFDT12BusinessObject instance.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace lib {

namespace {

constexpr std::int32_t kEnglish = 1033;

struct LanguageCode {
    std::int32_t lcid;
    const char* code;
};

// Some codes are older than today's ISO 639 ones ("iw", "po", "in"); DD texts are keyed by them.
constexpr std::array kLanguageCodes = std::to_array<LanguageCode>({
    {1025, "ar"},  {1026, "bg"},  {1027, "ca"},  {1028, "zh"},  {1029, "cs"},  {1030, "da"},
    {1031, "de"},  {1032, "el"},  {1034, "es"},  {1035, "fi"},  {1036, "fr"},  {1037, "iw"},
    {1038, "hu"},  {1039, "is"},  {1040, "it"},  {1041, "ja"},  {1042, "ko"},  {1043, "nl"},
    {1044, "no"},  {1045, "po"},  {1046, "pt"},  {1048, "ro"},  {1049, "ru"},  {1051, "et"},
    {1052, "sq"},  {1053, "sv"},  {1054, "th"},  {1055, "tr"},  {1056, "ur"},  {1057, "in"},
    {1058, "uk"},  {1059, "be"},  {1060, "sl"},  {1062, "lv"},  {1063, "lt"},  {1066, "vi"},
    {1067, "hy"},  {1068, "az"},  {1069, "eu"},  {1071, "mk"},  {1078, "af"},  {1079, "ka"},
    {1080, "fo"},  {1081, "hi"},  {1086, "ms"},  {1087, "kk"},  {1088, "ky"},  {1089, "sw"},
    {1091, "uz"},  {1092, "tt"},  {1094, "pa"},  {1095, "gu"},  {1097, "ta"},  {1098, "te"},
    {1099, "kn"},  {1102, "mr"},  {1103, "sa"},  {1104, "mn"},  {1110, "gl"},  {2049, "ar"},
    {2052, "zh"},  {2055, "de"},  {2058, "es"},  {2060, "fr"},  {2064, "it"},  {2067, "nl"},
    {2068, "no"},  {2070, "pt"},  {2074, "sr"},  {2077, "sv"},  {2092, "az"},  {2110, "ms"},
    {2115, "uz"},  {3073, "ar"},  {3076, "zh"},  {3079, "de"},  {3082, "es"},  {3084, "fr"},
    {3098, "sr"},  {4097, "ar"},  {4100, "zh"},  {4103, "de"},  {4106, "es"},  {4108, "fr"},
    {5121, "ar"},  {5124, "zh"},  {5127, "de"},  {5130, "es"},  {5132, "fr"},  {6145, "ar"},
    {6154, "es"},  {6156, "fr"},  {7169, "ar"},  {7178, "es"},  {8193, "ar"},  {8202, "es"},
    {9217, "ar"},  {9226, "es"},  {10241, "ar"}, {10250, "es"}, {11265, "ar"}, {11274, "es"},
    {12289, "ar"}, {12298, "es"}, {13313, "ar"}, {13322, "es"}, {14337, "ar"}, {14346, "es"},
    {15361, "ar"}, {15370, "es"}, {16385, "ar"}, {16394, "es"}, {17418, "es"}, {18442, "es"},
    {19466, "es"}, {20490, "es"},
});
static_assert(kLanguageCodes.size() == 116);

constexpr std::array kEnglishLcids = {1033, 2057, 3081,  4105,  5129,  6153, 7177,
                                      8201, 9225, 10249, 11273, 12297, 13321};

std::string LcidToLanguageCode(std::int32_t lcid) {
    for (const auto& row : kLanguageCodes)
        if (row.lcid == lcid)
            return row.code;
    return "en";
}

bool IsEnglishLcid(std::int32_t lcid) {
    return std::find(kEnglishLcids.begin(), kEnglishLcids.end(), lcid) != kEnglishLcids.end();
}

bool IsLanguageSupported(platform::hart::KernelInformation& information, std::int32_t lcid) {
    const auto list = clsFDT12BusinessObject::ReadSupportedLanguages(information);
    // A broken list supports nothing: every language falls back to English.
    const auto& ids = list.kind == clsFDT12BusinessObject::LanguageList::Kind::Missing
                          ? clsFDT12BusinessObject::kDefaultLanguages
                          : list.ids;
    return std::find(ids.begin(), ids.end(), lcid) != ids.end();
}

} // namespace

clsFDT12BusinessObject::LanguageList
clsFDT12BusinessObject::ReadSupportedLanguages(platform::hart::KernelInformation& information) {
    const auto text = ReadTemplateFile("DtmSupportedLanguages.xml", GetDDFolder(information));
    if (text.empty())
        return {LanguageList::Kind::Missing, {}};
    platform::xml::Document document;
    document.setSchemas(platform::xml::SchemaCache::forThread());
    if (!document.loadXML(text))
        return {LanguageList::Kind::Broken, {}};
    LanguageList list{LanguageList::Kind::Listed, {}};
    for (const auto& element : document.getElementsByTagName("LanguageId")) {
        const auto value = element.getAttribute("languageId");
        const auto digits = value.isNull() ? std::string() : value.toString();
        std::int32_t id = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (error == std::errc() && end == digits.data() + digits.size() && id != 0)
            list.ids.push_back(id);
    }
    return list;
}

bool clsFDT12BusinessObject::SetLanguage(std::int32_t languageId) {
    return guarded(DtmEntry::SetLanguage, false, [&] {
        m_LanguageLcid = languageId;
        if (m_DDClass.empty()) {
            // Without a DD nothing tells which languages it has: the code stays as it is.
            TraceFdtCall("IDtm_SetLanguage\r\nLanguageID: " + std::to_string(languageId) +
                         "\r\nresult: False");
            return false;
        }
        const auto online = m_OnlineComponents;
        const auto offline = GetOfflineComponents();
        bool answer = false;
        if (IsLanguageSupported(*GetKernelInformation(), m_LanguageLcid)) {
            m_LanguageCode = LcidToLanguageCode(m_LanguageLcid);
            answer = m_LanguageCode != "en" || IsEnglishLcid(m_LanguageLcid);
            if (!answer)
                m_LanguageLcid = kEnglish;
        } else {
            m_LanguageLcid = kEnglish;
            m_LanguageCode = "en";
        }
        offline->DDGUI()->SetLanguageID(m_LanguageCode);
        if (online)
            online->DDGUI()->SetLanguageID(m_LanguageCode);
        if (m_ParentContainer)
            if (const auto events = frameEvents())
                events->OnFunctionChanged(m_SystemTag);
        TraceFdtCall("IDtm_SetLanguage\r\nLanguageID: " + std::to_string(languageId) +
                     "\r\nresult: " + (answer ? "True" : "False"));
        return answer;
    });
}

} // namespace lib
