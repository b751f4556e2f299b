// IDBDetect: identifies the connected sensor against the register databases and serves the chosen
// database's mode chapters. Created with CreateDBDetect; the caller owns the object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/export.h"

namespace vetrine {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr char kDBDetectClsid[] = "{45FB99F8-D059-4342-B0D0-99F1F3F99313}";
inline constexpr char kIDBDetectIid[] = "{2FB80355-5AE2-46DC-9ABF-08A3C23ED1F9}";
inline constexpr char kVetrineLibId[] = "{70A54B74-76E0-46F2-9CED-14A62B5EAD9B}";
inline constexpr std::int16_t kDBDetectVersion = 5668;

// Every method answers S_OK; failures show in the out values. The methods after DBParameterAutoInit
// need its detector: without one they find no sensor and no chapter file.
class IDBDetect {
public:
    virtual ~IDBDetect() = default;

    virtual HRESULT DBVersion(std::int16_t* pVal) = 0;
    // Creates the detector with its database and work folders.
    virtual HRESULT DBParameterAutoInit() = 0;
    // Detection, the chapter file and the result in the settings store; op is not used.
    virtual HRESULT SensorDetect(int op) = 0;
    virtual HRESULT SendNavroChapter(int Chapter) = 0;
    // Does nothing.
    virtual HRESULT GetInfofromNavroChapter(int* hSize, int* vSize, int* Mode, int* Seq, int* FPS) = 0;
    // Values the chapter does not set keep what the caller put there.
    virtual HRESULT GetInfofromNavro(int Chapter, int* hSize, int* vSize, int* Mode, int* Seq, int* FPS) = 0;
    // -1 when there is no chapter file.
    virtual HRESULT GetNumofChapter(int* cn) = 0;
    // The title of chapter Chapter (from 1), with its line end; "Navro File Error" without a chapter
    // file, "Navro Chapter Error" for a chapter that is not there.
    virtual HRESULT NavroFuncName(int Chapter, std::string* pVal) = 0;
};

}  // namespace vetrine

// A new DBDetect object (nullptr only when memory runs out).
ZT_EXPORT vetrine::IDBDetect* CreateDBDetect();
// Record or remove the class, its program ids, interface and type library in the settings store.
ZT_EXPORT vetrine::HRESULT DllRegisterServer();
ZT_EXPORT vetrine::HRESULT DllUnregisterServer();
// S_OK when no DBDetect object is alive, else S_FALSE.
ZT_EXPORT vetrine::HRESULT DllCanUnloadNow();
