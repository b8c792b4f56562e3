/*
 * Registers one API that passes an XML string, its encoding, the force-array names and the
 * attribute flag unchanged to XmlSimple::ParseString and returns its result.
 */
#include "SimpleUtility.h"

#include "XmlSimple.h"

namespace glx {

bool SimpleUtility::DefineInterface(ChipInterface& itf) {
    itf.Provide(
        API_PARSE_XML_STRING,
        std::function<XmlParseResult(const std::string&, const std::string&, const std::vector<std::string>&, bool)>(
            [](const std::string& xml, const std::string& encoding, const std::vector<std::string>& forceArray,
               bool needAttr) { return XmlSimple::ParseString(xml, encoding, forceArray, needAttr); }));
    return true;
}

}  // namespace glx
