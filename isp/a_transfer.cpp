/*
 * Sends a decoded A image to the boot loader in packets. Packet numbers are first synchronised.
 * Then the first packet carries start address 0, the total length and the image's first bytes.
 * Continuation packets follow, each checked against the checksum in its reply, and a last packet
 * carries the remainder, after which the final checksum is checked. Transfer holds the image, the
 * count of bytes sent, the packet number and the log text still pending. Each send step returns 0
 * once an alert has been shown, and SendPackets stops at the first 0.
 */
#include "isp/a_transfer.h"

#include <algorithm>

#include "diag/diag.h"
#include "isp/isp_commands.h"
#include "isp/isp_packet.h"
#include "isp/transfer_log.h"

namespace quorvix {

namespace {

// Synchronise sends packet number 1, so the boot loader's reply carries 2.
constexpr std::uint16_t kSyncReplyPackNo = 2;
// The packets sent are numbered 3, 5, 7 and so on. Each reply is expected to carry the sent number
// plus one: 4, 6, 8.
constexpr std::uint32_t kFirstPackNo = 3;
constexpr std::uint32_t kPackNoStep = 2;
constexpr std::uint32_t kSettleMs = 5;
// The bar value is sent / 450, capped at 100. For example, 9000 bytes sent gives 20, and anything
// from 45000 bytes on gives 100.
constexpr std::size_t kBytesPerBarPercent = 450;
constexpr std::size_t kBarMaximum = 100;
// The wizard's picture step is sent * 19 / size. For example, 500 of 1000 bytes gives step 9.
constexpr std::uint64_t kPictureSteps = 19;
constexpr std::string_view kTransferName = "A code";

// One transfer. Its log text is held back until something else may write to the log (a
// wait, an alert, the message queue), so that a packet costs few writes to the log.
struct Transfer {
    Transfer(Context& ctx, std::span<const std::uint8_t> image) : ctx(ctx), image(image) {}

    Context& ctx;
    std::span<const std::uint8_t> image;
    std::size_t sent = 0;
    std::uint32_t packNo = kFirstPackNo;
    LogText log;

    std::size_t remaining() const { return image.size() - sent; }
    // Only the low 16 bits are kept, because WaitForPackNo compares a 16-bit field of the reply.
    std::uint16_t replyPackNo() const { return static_cast<std::uint16_t>(packNo + 1); }
};

ConstIspReport Packet(const Context& ctx) {
    return ConstIspReport(ctx.OutputReport);
}

int Fail(Transfer& t, std::string_view text) {
    // The held-back packet log goes out before the alert, so the log shows what was sent before
    // the failure.
    t.log.writeTo(t.ctx);
    ShowAlert(t.ctx, "ERROR (UPDATEA)", text);
    return 0;
}

void TellFrontEnd(const Transfer& t) {
    t.ctx.host.transferProgress({kTransferName, t.sent, t.image.size()});
}

// After each continuation packet: the bar in engineering mode, the wizard's picture step
// otherwise.
void ReportProgress(Transfer& t) {
    Context& ctx = t.ctx;
    TellFrontEnd(t);
    if (ctx.quietAlerts == 0) {
        ctx.host.showProgressBar();
        ctx.host.setProgressBar(
            static_cast<int>(std::min(t.sent / kBytesPerBarPercent, kBarMaximum)));
        // This path neither writes the pending log nor drains the queue. The text stays held until
        // the next wait writes it.
        return;
    }
    // The product is taken in 64 bits so that sent * 19 cannot overflow. Since sent never exceeds
    // the image size, the step stays within 0 to 19.
    const std::uint64_t step = std::uint64_t{t.sent} * kPictureSteps / t.image.size();
    ctx.STATUS_OF_PNG = static_cast<std::int32_t>(std::min(step, kPictureSteps));
    t.log.writeTo(ctx);
    // The log is written before the queue runs, so the packet's lines come before anything that
    // handlers write.
    DrainMessageQueue(ctx);
}

// "## TOTAL remain REMAINING ##", a line end and the packet dump.
void LogSentPacket(Transfer& t) {
    t.log.add("## ");
    t.log.addDecimal(static_cast<std::int64_t>(t.image.size()));
    t.log.add(" remain ");
    t.log.addDecimal(static_cast<std::int64_t>(t.remaining()));
    t.log.add(" ##\n");
    AppendPacketDump(t.log, Packet(t.ctx));
}

void LogChecksums(Transfer& t, std::uint16_t written, std::uint16_t replied) {
    t.log.add("ckSum_w:");
    t.log.addHex(written, 2);
    t.log.add(" , ckSum_r:");
    t.log.addHex(replied, 2);
    t.log.add("\n");
}

int Synchronise(Context& ctx) {
    // Setting this makes syncPackno send packet number 1. The transfer then counts with its own
    // packNo rather than ctx.packNo.
    ctx.packNo = 1;
    if (syncPackno(ctx) == 0) return 0;
    return READ_PKNO_FROM_FW(ctx, kSyncReplyPackNo);
}

int SendFirstPacket(Transfer& t) {
    Context& ctx = t.ctx;
    auto& out = ctx.OutputReport;
    StartIspPacket(ctx, IspCommand::CMD_UPDATE_APROM, t.packNo);
    PutLe32(&out[IspPacket::kStartAddress], 0);
    PutLe32(&out[IspPacket::kTotalLength], static_cast<std::uint32_t>(t.image.size()));
    std::copy_n(t.image.begin(), IspPacket::kFirstImageBytes, &out[IspPacket::kFirstImage]);
    if (!WriteIspPacket(ctx)) return Fail(t, "FAIL to WRITE");
    // The count moves on only after the write has succeeded.
    t.sent = IspPacket::kFirstImageBytes;
    t.log.add("\n");
    AppendPacketDump(t.log, Packet(ctx));
    // WaitForPackNo writes the pending log and shows its own alert, so no Fail call is needed
    // here.
    if (WaitForPackNo(ctx, t.replyPackNo(), t.log) == 0) return 0;
    t.log.add(kSeparatorLine);
    ctx.clock.sleepMs(kSettleMs);
    // Continuation packets never call StartIspPacket. They write only the command, packet number
    // and data fields over this cleared report.
    out.fill(0);
    t.packNo += kPackNoStep;
    TellFrontEnd(t);
    return 1;
}

int SendContinuationPacket(Transfer& t) {
    Context& ctx = t.ctx;
    auto& out = ctx.OutputReport;
    PutLe32(&out[IspPacket::kCommand], static_cast<std::uint8_t>(IspCommand::CMD_CONTINUATION));
    PutLe32(&out[IspPacket::kPackNo], t.packNo);
    std::copy_n(t.image.begin() + static_cast<std::ptrdiff_t>(t.sent),
                IspPacket::kContinuationBytes, &out[IspPacket::kData]);
    AppendByteEntries(t.log, &out[IspPacket::kData], IspPacket::kContinuationBytes, t.sent);
    // The count moves on before the write. Both the checksum check and the next packet's offset
    // use the new value.
    t.sent += IspPacket::kContinuationBytes;
    if (!WriteIspPacket(ctx)) return Fail(t, "FAIL to WRITE");
    LogSentPacket(t);
    if (WaitForPackNo(ctx, t.replyPackNo(), t.log) == 0) return 0;
    // The checksum is computed over the packet as sent and compared with the one the boot loader
    // reports for it.
    const std::uint16_t written = PacketChecksum(Packet(ctx));
    const std::uint16_t replied = Le16(&ctx.InputReport[IspReply::kChecksum]);
    LogChecksums(t, written, replied);
    if (written != replied) return Fail(t, "CHECKSUM FAIL");
    t.packNo += kPackNoStep;
    ReportProgress(t);
    t.log.add(kSeparatorLine);
    return 1;
}

int SendLastPacket(Transfer& t) {
    Context& ctx = t.ctx;
    auto& out = ctx.OutputReport;
    // This is always less than kContinuationBytes, because the loop only stops there. It can be 0
    // when the image beyond the first packet divides evenly, and the last packet is still sent
    // then.
    const std::size_t count = t.remaining();
    t.log.add("*** ");
    t.log.addDecimal(static_cast<std::int64_t>(count));
    t.log.add(" bytes in the LAST PACKAGE, PACK NUMBER =");
    t.log.addDecimal(t.packNo);
    t.log.add(" (");
    t.log.addHex(t.packNo, 4);
    t.log.add(") ***\n");
    // Unlike a continuation packet, this packet is cleared first, so the data area beyond count is
    // zero.
    StartIspPacket(ctx, IspCommand::CMD_CONTINUATION, t.packNo);
    std::copy_n(t.image.begin() + static_cast<std::ptrdiff_t>(t.sent), count,
                &out[IspPacket::kData]);
    if (!WriteIspPacket(ctx)) return Fail(t, "FAIL to WRITE");
    t.sent += count;
    LogSentPacket(t);
    TellFrontEnd(t);
    if (CheckFinalChecksum(ctx, t.replyPackNo(), t.log) == 0) return 0;
    // CheckFinalChecksum has already written the pending text, so later lines go straight to the
    // log.
    WriteLog(ctx, kSeparatorLine);
    ctx.clock.sleepMs(kSettleMs);
    WriteLog(ctx, "\n<h1>transfered A code, Done</h1>\n");
    return 1;
}

int SendPackets(Transfer& t) {
    if (SendFirstPacket(t) == 0) return 0;
    // Only whole continuation packets are sent here. Any shorter remainder, zero included, goes to
    // SendLastPacket.
    while (t.remaining() >= IspPacket::kContinuationBytes) {
        if (SendContinuationPacket(t) == 0) return 0;
    }
    return SendLastPacket(t);
}

}  // namespace

int SendImageA(Context& ctx, std::span<const std::uint8_t> image) {
    ctx.dataTotalLen = static_cast<std::int32_t>(image.size());
    LogF(ctx, " <b>dataTotalLen:%ld</b>\n", static_cast<long>(ctx.dataTotalLen));
    // A short image is refused before any device is opened or written to.
    if (image.size() < kMinImageBytes) {
        LogF(ctx, " Image refused: %d bytes, fewer than the %d of the first packet\n",
             static_cast<int>(image.size()), static_cast<int>(kMinImageBytes));
        ShowAlert(ctx, "ERROR (UPDATEA)", "IMAGE TOO SHORT (fewer than 48 bytes)");
        return 0;
    }
    ctx.host.setProgressBar(0);
    if (Synchronise(ctx) == 0) return 0;
    Transfer t(ctx, image);
    TellFrontEnd(t);
    const int result = SendPackets(t);
    // Writes whatever text is still pending. On success this includes the last packet's progress
    // lines.
    t.log.writeTo(ctx);
    return result;
}

}  // namespace quorvix
