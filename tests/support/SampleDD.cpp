#include "tests/support/SampleDD.h"

#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"

namespace testsupport {

std::string sampleDDRegistryText() {
    return R"reg(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Tessaly\HART\DTMs\KV_H__301]

[HKEY_LOCAL_MACHINE\SOFTWARE\Tessaly\HART\DTMs\KV_H__301\SamplePT7.DDDataModel]
"Description"="TPX-700 Pressure Transmitter (HART 7, Dev.Rev. 3)"
"DeviceDescription"="Pressure Transmitter TPX-700, HART 7"
"Vendor"="Tarvik Instruments"
"Version"="1.0.3"
"DDVersion"="2-60F3-E3A7-03-01"
"ManufacturerID"="60F3"
"DeviceID"="E3A7"

[HKEY_CLASSES_ROOT\SamplePT7.DDDataModel]
@="SamplePT7 DD data model"
[HKEY_CLASSES_ROOT\SamplePT7.DDDataModel\CLSID]
@="{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B01}"
[HKEY_CLASSES_ROOT\SamplePT7.KernelInformation]
@="SamplePT7 DD information"
[HKEY_CLASSES_ROOT\SamplePT7.KernelInformation\CLSID]
@="{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B02}"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B01}]
@="SamplePT7.DDDataModel"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B01}\ProgID]
@="SamplePT7.DDDataModel"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B01}\InprocServer32]
@="libSamplePT7.so"
"ThreadingModel"="Apartment"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B02}]
@="SamplePT7.KernelInformation"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B02}\ProgID]
@="SamplePT7.KernelInformation"
[HKEY_CLASSES_ROOT\CLSID\{5A7C3E10-2B4D-4F6A-9C81-3D2E1F0A7B02}\InprocServer32]
@="libSamplePT7.so"
"ThreadingModel"="Apartment"
)reg";
}

SampleDDRegistry::SampleDDRegistry()
    : m_registry(
          platform::registry::Registry::loadFromText(sampleDDRegistryText(), "SamplePT7.reg")) {}

std::shared_ptr<platform::hart::IDDDataModel> createSampleDataModel() {
    return platform::com::CreateObjectAs<platform::hart::IDDDataModel>("SamplePT7.DDDataModel");
}

std::shared_ptr<platform::hart::KernelInformation> createSampleKernelInformation() {
    return platform::com::CreateObjectAs<platform::hart::KernelInformation>(
        "SamplePT7.KernelInformation");
}

} // namespace testsupport
