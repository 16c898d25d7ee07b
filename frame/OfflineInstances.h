#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

struct CommandContext;

/// What a command of the tool does with DTM instances that need no device: each of `systemTags`
/// is started in the context's frame the way a frame does (FdtFrame::createInstance), `work`
/// runs and answers the exit code, then every instance started is released. A ComError of any
/// step is reported on `err` as "fdtframe COMMAND: " and its description, and answers 1; so does
/// a release the DTM does not confirm after `work` answered 0.
int withOfflineInstances(CommandContext& context, std::string_view command,
                         const std::vector<std::string>& systemTags,
                         const std::function<int()>& work);

} // namespace frame
