// Names, values and limits of the device interface: machine and panel types, device
// information keys, the access-token header, the login table, validator limits, SOAP service
// names and the device ports. The fake device of the tests speaks with the same constants.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "ConfigManagerNames.h"
#include "PanelProfile.h"

namespace glx::DeviceConst {

// Machine and panel types, the display kinds and the user items are those of the
// configuration core (PanelProfile.h, ConfigManagerNames.h).

// Device information.
inline constexpr const char* DEVICE_INFO_URI = "rws/property/deviceInfo";
inline constexpr const char* KEY_DEVICE_DESCRIPTION = "deviceDescription";
inline constexpr const char* KEY_PAPER_SIZE_TYPE = "paperSizeType";
inline constexpr const char* KEY_PLOTTER = "plotter";
inline constexpr const char* KEY_COLOR_SUPPORTED = "colorSupported";
inline constexpr const char* ZANDOR_DEV_FULL_COLOR = "full_color";

// System information (panel kind), asked over HTTPS on the install port of real devices.
inline constexpr const char* DM_URI_SYSTEM_INFO = "rws/glx/atom/component/system";
inline constexpr const char* APK_REQUEST_HEADER = "X-Apk-Request";
inline constexpr const char* APK_REQUEST_ENABLE = "enable";
inline constexpr const char* XML_ENTRY = "entry";
inline constexpr const char* XML_COMPONENT_SYSTEM_INFO = "component:componentSystemInfo";
inline constexpr const char* XML_DISPLAY_KIND = "component:displayKind";
inline constexpr int PANEL_TYPE_TIMEOUT = 60000;  // milliseconds

// The access token some device services demand; its value is an installation setting.
inline constexpr const char* ZANDOR_HTTP_TOKEN_HEADER = "X-SS-AccessToken";

// Device ports. Tests move them onto free loopback ports (DevicePorts).
inline constexpr int HTTP_PORT = 80;
inline constexpr int INSTALL_PORT_NO_VM = 443;
inline constexpr int INSTALL_PORT_VM = 51443;
inline constexpr int G1_SERVICE_PORT = 49101;

// Validators.
inline constexpr size_t MAX_ADDRESS_TEXT_LENGTH = 25;
inline constexpr size_t MAX_EMAIL_LENGTH = 128;
inline constexpr int MAX_PORT_NUMBER = 65535;

// Actions of the login table; any other action always needs a login.
inline constexpr const char* ACTION_DOWNLOAD = "download";
inline constexpr const char* ACTION_UPLOAD = "upload";

struct LoginNeed {
    std::string_view item;
    bool download;
    bool upload;
};
inline constexpr std::array<LoginNeed, 7> NEED_LOGIN_MAP{{
    {Common::IO_ITEM_MASTER, true, true},
    {Common::IO_ITEM_PRIORITY, false, true},
    {Common::IO_ITEM_METER_POST, false, false},
    {Common::IO_ITEM_DEALER_INFO, false, false},
    {Common::IO_ITEM_BULLETIN, false, false},
    {Common::IO_ITEM_SMTP, true, true},
    {Common::IO_ITEM_NOTIFICATION, true, true},
}};

// SOAP device-management service. The two device namespaces and the error element of a fault
// belong to the device interface; these stand in until the maker's values are known.
inline constexpr const char* SERVICE_URI = "DH/devicemanagement";
inline constexpr const char* SOAP_ENVELOPE_NS = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* SOAP_ENCODING_NS = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* SOAP_XSD_NS = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* SOAP_COMMON_TYPES_NS = "urn:velmo:glidex:commontypes:1";
inline constexpr const char* SOAP_DEVICE_MANAGEMENT_NS = "urn:velmo:glidex:devicemanagement:1";
inline constexpr const char* SOAP_FAULT_ERROR_ELEMENT = "dm:deviceError";
inline constexpr const char* SOAP_CONTENT_TYPE = "text/xml; charset=utf-8";
inline constexpr const char* SOAP_ARRAY_STR = "string";
inline constexpr const char* SOAP_ARRAY_PROP = "property";
// Reply elements are matched by these qualified names.
inline constexpr const char* SOAP_REPLY_ENVELOPE = "s:Envelope";
inline constexpr const char* SOAP_REPLY_BODY = "s:Body";
inline constexpr const char* SOAP_REPLY_FAULT = "s:Fault";
inline constexpr const char* SOAP_REPLY_PREFIX = "tns:";
inline constexpr const char* SOAP_REPLY_SUFFIX = "Response";
inline constexpr const char* SOAP_FAULT_STRING = "faultstring";
inline constexpr const char* SOAP_FAULT_DETAIL = "detail";
inline constexpr const char* SOAP_FAULT_ERROR_CODE = "errorCode";
// Arguments and reply values that carry credentials or the session: masked in every log line.
inline constexpr std::array<std::string_view, 3> SOAP_SECRET_NAMES{"stringIn", "stringOut", "sessionId"};
inline constexpr const char* SOAP_START_SESSION = "startSession";

// Preference CSV transport. G1 devices export and import on their own port; G2 devices hand
// the file over in a SOAP session whose polled calls are asked every POLL_INTERVAL_MS and fail
// after PROGRESS_TIMEOUT seconds without a change in progress.
inline constexpr const char* G1_EXPORT_PATH = "serverservice/export";
inline constexpr const char* G1_IMPORT_PATH = "serverservice/import";
inline constexpr size_t G1_MIN_EXPORT_BYTES = 128;  // a shorter export is the device's failure text
inline constexpr const char* G1_FAILED_WORD = "failed";
inline constexpr int PROGRESS_TIMEOUT = 360;  // seconds
inline constexpr int POLL_INTERVAL_MS = 2000;
inline constexpr const char* SOAP_SCHEMA_BASIC = "BASIC";
inline constexpr const char* EXPORT_OBJECT = "manageCollectively.ImportExport:exportExecute";
inline constexpr const char* IMPORT_OBJECT = "manageCollectively.ImportExport:importExecute";
inline constexpr unsigned CSV_BITS_MASTER = 0x1001;        // "Wallpaper and Layout"
inline constexpr unsigned CSV_BITS_NOTIFICATION = 0x0200;  // "Auto Email Notification"
inline constexpr const char* SESSION_TIME_LIMIT = "600";
inline constexpr const char* UPLOAD_TIME_LIMIT = "60";
inline constexpr const char* DEVICE_ID = "0";
inline constexpr const char* SCHEME_HTTP_POST = "http+post";
inline constexpr const char* SCHEME_HTTPS_POST = "https+post";
inline constexpr const char* CSV_NAME_TAIL = "dex";
inline constexpr int CSV_NAME_RANDOM_MAX = 1000000;
inline constexpr const char* CSV_NAME_EXT = ".csv";
// The error info of a poll whose progress stopped moving; its arguments are the two clock
// readings in seconds. An internal marker, turned into the item's error by the caller.
inline constexpr const char* CSV_PROGRESS_TIMEOUT = "________progress_timeout_";

// Item services beside the preference CSV: the function-priority list, the dealer apps'
// configuration documents and app lists, the SMTP property.
inline constexpr const char* PRIORITY_PATH = "rws/glx/serverservice/funcpriority";
inline constexpr const char* METERPOST_PATH = "rws/glx/MeterPost";
inline constexpr const char* DEALERDESK_PATH = "rws/glx/DealerDesk";
inline constexpr const char* DEALER_GET_CONFIG = "GetConfig";
inline constexpr const char* DEALER_SET_CONFIG = "SetConfig";
inline constexpr const char* DEALER_GET_APP_LIST = "GetAppList";
inline constexpr const char* DEALER_CONFIG_NAME_ARG = "name";
inline constexpr const char* DEALER_CONFIG_DEALER_INFO = "DealerInfo";
inline constexpr const char* DEALER_CONFIG_BULLETIN = "Bulletin";
inline constexpr const char* DEALER_REPLY_KEY = "status";
inline constexpr const char* SMTP_PROPERTY_URI = "rws/property/email";
inline constexpr const char* SMTP_CONTENT_TYPE = "application/json;charset=utf-8";
inline constexpr std::array<std::string_view, 7> SMTP_CHECK_LIST{
    "smtpServerName",       "smtpPortNo",       "useSecureConnection", "smtpAuthentication",
    "smtpAuthEmailAddress", "smtpAuthUserName", "smtpAuthEncryption"};
inline constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";
inline constexpr const char* PRIORITY_AUTH_HEADER = "Priority-Func-Authorization";
// The MeterPost member a device without colour printing delivers switched off.
inline constexpr const char* TONER_WARNING_KEY = "toner_warning";

// Failure code of device work (identification failures are raised by the callers).
inline constexpr const char* FERROR_COMMUNICATION_FAILED = "ferror_communication_failed";

}  // namespace glx::DeviceConst
