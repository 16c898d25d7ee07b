# Unity builds (CMAKE_UNITY_BUILD, on in the CI presets): a target's sources are compiled eight at
# a time as one translation unit, which parses each header and instantiates each inline function
# once per batch instead of once per source. That halves the cost of the sanitizer build and of
# gcc's check. A source whose file-local names (an anonymous namespace's constants and helpers)
# repeat those of another source of its target cannot share a batch with it; the sources below
# compile on their own. A clash the list misses fails the unity build with "redefinition of":
# add the second source named there.
set(TSY_UNITY_ALONE
    Ctrl/chart/Trend.cpp
    Ctrl/chart/TrendLayout.cpp
    Ctrl/chart/TrendPainter.cpp
    Ctrl/chart/TrendTexts.cpp
    Ctrl/container/SmallBarControl.cpp
    Ctrl/container/TabStrip.cpp
    Ctrl/container/ctrlAbout.cpp
    Ctrl/container/ctrlDTMStatus.cpp
    Ctrl/container/ctrlGUIContainer.cpp
    Ctrl/container/ctrlGUIContainerOnlineState.cpp
    Ctrl/container/ctrlGUIContainerViews.cpp
    Ctrl/display/DisplayValueItem.cpp
    Ctrl/display/TSYDisplay.cpp
    Ctrl/display/TSYDisplayStack.cpp
    Ctrl/message/clsMsgBox.cpp
    Ctrl/monitor/ctrlStdTrend.cpp
    Ctrl/monitor/frmCurveAssignment.cpp
    Ctrl/monitor/modRangeCalc.cpp
    Ctrl/monitor/observe/ctrlBarHolder.cpp
    Ctrl/monitor/observe/ctrlObserve.cpp
    Ctrl/monitor/observe/frmConfig.cpp
    Ctrl/monitor/simulation/ctrlSimulation.cpp
    Ctrl/monitor/widgets/ctrlBar.cpp
    Ctrl/monitor/widgets/ctrlBarGraph.cpp
    Ctrl/monitor/widgets/ctrlIndicator.cpp
    Ctrl/monitor/widgets/ctrlSlider.cpp
    Ctrl/monitor/widgets/ctrlSliderButton.cpp
    Ctrl/paramview/ToolsModule.cpp
    Ctrl/paramview/ToolsModuleEditing.cpp
    Ctrl/paramview/ToolsModulePages.cpp
    Ctrl/paramview/ctrlStdParam.cpp
    Lib/builtins/CDDBuiltinLibDialogs.cpp
    Lib/comm/CDDCommEmulatorData.cpp
    Lib/comm/CDDCommWrapper.cpp
    Lib/comm/CDDCommWrapperOnline.cpp
    Lib/comm/clsFDTComm.cpp
    Lib/comm/clsSDKCommServ.cpp
    Lib/common/CIniCollection.cpp
    Lib/database/CDDSiStorManager.cpp
    Lib/database/COptCommandData.cpp
    Lib/database/TransferSupport.cpp
    Lib/dtm/DtmComponentSets.cpp
    Lib/dtm/DtmDocuments.cpp
    Lib/dtm/DtmFunctions.cpp
    Lib/dtm/DtmLifeCycle.cpp
    Lib/dtm/DtmPersistence.cpp
    Lib/fdtxml/clsDocumentation.cpp
    Lib/fdtxml/clsFDT12Channel.cpp
    Lib/fdtxml/clsParameters.cpp
    Lib/fdtxml/clsXmlChannelConverter.cpp
    Lib/fdtxml/clsXmlConverter.cpp
    Lib/fdtxml/clsXmlConverterReader.cpp
    Lib/jobs/CAsnycDataHandlerConnect.cpp
    Lib/jobs/CAsnycDataHandlerResults.cpp
    Lib/jobs/CAsnycDataHandlerSteps.cpp
    Lib/jobs/CAsnycDataHandlerTransactions.cpp
    Lib/jobs/CAsnycDataHandlerTransfer.cpp
    Lib/jobs/CAsnycDataHandlerUpload.cpp
    Lib/jobs/CDDDTMGUI.cpp
    Lib/jobs/CDDDTMGUIRefresh.cpp
    Lib/jobs/CGUIObj.cpp
    Lib/kernel/CHARTKernel.cpp
    Lib/kernel/CHARTKernelMenus.cpp
    Lib/kernel/CHARTKernelTransactions.cpp
    Lib/kernel/CSecureKernel.cpp
    Lib/kernel/clsFdtDialogProvider.cpp
    Lib/kernel/clsSecureKernel.cpp
    Lib/kernel/modFDTDataModel.cpp
    Lib/kernel/modFDTDataModelMenus.cpp
    devices/SamplePT7/SampleDataModel.cpp
    frame/CompareCommand.cpp
    frame/CompareOnlineCommand.cpp
    frame/ConnectCommand.cpp
    frame/DocumentCommand.cpp
    frame/DownloadCommand.cpp
    frame/ExportCommand.cpp
    frame/FrameLog.cpp
    frame/FunctionsCommand.cpp
    frame/HartCommand.cpp
    frame/ImportCommand.cpp
    frame/InfoCommand.cpp
    frame/InvokeCommand.cpp
    frame/MonitorCommand.cpp
    frame/NewCommand.cpp
    frame/OpenCommand.cpp
    frame/ParameterDocument.cpp
    frame/ParametersCommand.cpp
    frame/ReadCommand.cpp
    frame/SetCommand.cpp
    frame/SetParametersCommand.cpp
    frame/StatusCommand.cpp
    frame/UploadCommand.cpp
    frame/VerifyCommand.cpp
    frame/VersionCommand.cpp
    frame/WriteCommand.cpp
    platform/com/StreamAdapter.cpp
    platform/com/Variant.cpp
    platform/emul/EmulatorEngine.cpp
    platform/format/NumberFormatter.cpp
    platform/hart/ByteBuffer.cpp
    platform/hart/DDVariable.cpp
    platform/registry/RegFileParser.cpp
    platform/win/IniProfile.cpp
    platform/win/Utf8.cpp
    platform/xml/DataType.cpp
    platform/xml/Document.cpp
    platform/xml/Node.cpp
    platform/xml/SourceCheck.cpp
    platform/xml/XdrSchema.cpp
    platform/xml/XdrValidator.cpp
    tests/Ctrl/container/ctrlGUIContainerViewsTest.cpp
    tests/Ctrl/monitor/observe/ctrlObserveTest.cpp
    tests/Ctrl/monitor/widgets/ctrlBarTest.cpp
    tests/Ctrl/paramview/ItemValueTest.cpp
    tests/Ctrl/paramview/ToolsModuleTest.cpp
    tests/Lib/common/CTraceObjTest.cpp
    tests/Lib/database/CDDComponentsTransferTest.cpp
    tests/Lib/database/CDDSiStorManagerTest.cpp
    tests/Lib/dtm/clsFDT12BusinessObjectPersistTest.cpp
    tests/Lib/fdtxml/clsXmlChannelConverterTest.cpp
    tests/Lib/jobs/CDDDTMGUITest.cpp
    tests/Lib/jobs/UploadJobTest.cpp
    tests/Lib/kernel/CHARTKernelMenusTest.cpp
    tests/Lib/kernel/CHARTKernelSampleDDTest.cpp
    tests/Lib/kernel/CHARTKernelTest.cpp
    tests/Lib/kernel/SampleDDHostModelTest.cpp
    tests/Lib/kernel/modFDTDataModelMenusTest.cpp
    tests/Lib/kernel/modFDTDataModelTest.cpp
    tests/frame/DocumentCommandsTest.cpp
    tests/frame/HartDocumentsTest.cpp
    tests/platform/com/CollectionTest.cpp
    tests/platform/com/PropertyBagTest.cpp
)

# Marks TSY_UNITY_ALONE and the generated sources (header checks: a header compiled alone) to stay
# out of the batches, in every folder below `root`.
function(tsy_unity_exclusions root)
    set(folders ${root})
    set(all)
    while(folders)
        list(POP_FRONT folders folder)
        list(APPEND all ${folder})
        get_directory_property(children DIRECTORY ${folder} SUBDIRECTORIES)
        list(APPEND folders ${children})
    endwhile()
    list(TRANSFORM TSY_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE alone)
    set_source_files_properties(${alone} DIRECTORY ${all} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
