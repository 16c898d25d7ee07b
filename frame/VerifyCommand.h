#pragma once

#include <string>

namespace frame {

class DtmInstance;
class FdtFrame;
struct FrameCommand;

/// `fdtframe verify`: has the DTM verify the data set of the instance.
const FrameCommand& verifyCommand();

/// Has the DTM of the open instance `dtm`, run by `frame`, verify its data set
/// (IDtmDiagnosis::Verify) as the DTM's settings in force ask: true when it finds every value
/// one its variable can take and every change one a write can send. `findings` gets each message
/// the DTM gave the frame meanwhile, one a line (a reason, then the variable it names); the frame
/// shows them nowhere else. Raises ComError E_FAIL when the DTM offers no
/// verification, and what the DTM raises.
bool verifyDataSet(DtmInstance& dtm, FdtFrame& frame, std::string& findings);

} // namespace frame
