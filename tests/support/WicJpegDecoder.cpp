#include "tests/support/WicJpegDecoder.h"

#include "platform/ComPtr.h"
#include "platform/SystemError.h"

#include <objbase.h>
#include <wincodec.h>

namespace nimbora {
namespace {

// COM must be set up on the calling thread for as long as WIC objects live.
class ComApartment {
public:
    ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment()
    {
        // S_FALSE (already set up) must be balanced too; RPC_E_CHANGED_MODE must not.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }

private:
    HRESULT result_;
};

void check(HRESULT result)
{
    if (FAILED(result)) throw makePlatformError(static_cast<DWORD>(result), Operation::DecodePicture, L"", L"");
}

} // namespace

Picture decodeWithWic(std::span<const std::uint8_t> encoded)
{
    const ComApartment apartment;
    ComPtr<IWICImagingFactory> factory;
    check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             factory.putVoid()));
    ComPtr<IWICStream> stream;
    check(factory->CreateStream(stream.put()));
    // WIC only reads from the buffer, but its signature is not const.
    check(stream->InitializeFromMemory(const_cast<BYTE*>(encoded.data()), static_cast<DWORD>(encoded.size())));
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()));
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, frame.put()));
    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(converter.put()));
    check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom));

    UINT width = 0;
    UINT height = 0;
    check(converter->GetSize(&width, &height));
    Picture picture{static_cast<int>(width), static_cast<int>(height), std::vector<std::uint32_t>(width * height)};
    check(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size() * 4),
                                reinterpret_cast<BYTE*>(picture.pixels.data())));
    for (auto& pixel : picture.pixels) pixel &= 0x00FFFFFF;  // the fourth byte of 32bppBGR is undefined
    return picture;
}

} // namespace nimbora
