<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- The time at input n of a vehicle, by the vehicle element's id and n. -->
  <xsl:key name="input-time" match="/REPORT/*/*[starts-with(local-name(), 'WORKINGTIME_INPUT')]"
           use="concat(generate-id(..), '/', substring-after(local-name(), 'WORKINGTIME_INPUT'))"/>
  <!-- Summary report: one row per vehicle (every child of REPORT). -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-general"/>
      <xsl:with-param name="content">
        <p><i><xsl:value-of select="$t-general-note-without"/></i></p>
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-object"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-working-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-fillings"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-emptings"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-start-fuel"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-stop-fuel"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-fuel-usage"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-avg-usage"/></xsl:call-template>
          </tr>
          <xsl:for-each select="*">
            <tr>
              <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="CAR_NAME"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="DISTANCE"/></xsl:call-template>
              <xsl:call-template name="duration"><xsl:with-param name="value" select="WORKING_TIME"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="FILLINGS"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="EMPTINGS"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="START_FUEL"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="STOP_FUEL"/></xsl:call-template>
              <!-- The usage less the drains, and its average over the
                   distance as the server's average is the usage's. Empty
                   drains are none; a text that is no number gives no usage. -->
              <xsl:variable name="drained">
                <xsl:choose>
                  <xsl:when test="string-length(normalize-space(EMPTINGS)) = 0">0</xsl:when>
                  <xsl:otherwise><xsl:value-of select="translate(EMPTINGS, ',', '.')"/></xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <xsl:variable name="usage" select="number(translate(FUEL_USAGE, ',', '.')) - number($drained)"/>
              <xsl:call-template name="num1"><xsl:with-param name="value" select="format-number($usage, $exact)"/></xsl:call-template>
              <xsl:call-template name="num1">
                <xsl:with-param name="value" select="format-number($usage div number(translate(DISTANCE, ',', '.')) * 100, $exact)"/>
                <xsl:with-param name="format" select="'0.00'"/>
              </xsl:call-template>
            </tr>
          </xsl:for-each>
          <tr bgcolor="{$c-total}">
            <td><b><xsl:value-of select="$t-total"/></b></td>
            <xsl:call-template name="num1">
              <xsl:with-param name="value"><xsl:call-template name="sum"><xsl:with-param name="nodes" select="*/DISTANCE"/></xsl:call-template></xsl:with-param>
            </xsl:call-template>
            <td/>
            <xsl:call-template name="num1">
              <xsl:with-param name="value"><xsl:call-template name="sum"><xsl:with-param name="nodes" select="*/FILLINGS"/></xsl:call-template></xsl:with-param>
            </xsl:call-template>
            <xsl:call-template name="num1">
              <xsl:with-param name="value"><xsl:call-template name="sum"><xsl:with-param name="nodes" select="*/EMPTINGS"/></xsl:call-template></xsl:with-param>
            </xsl:call-template>
            <td/><td/><td/><td/>
          </tr>
        </table>
        <h3><xsl:value-of select="$t-inputs"/></h3>
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-object"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-input"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-input-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-input-time"/></xsl:call-template>
          </tr>
          <!-- Only the inputs with a distance or a time. An input is named
               by the vehicle's own name for it when the answer carries one
               (INPUTS/INPUTn, as in the vehicle's input configuration), else
               by the default name of that input. -->
          <xsl:for-each select="*/*[starts-with(local-name(), 'DISTANCE_INPUT') and (translate(., ',', '.') &gt; 0 or translate(key('input-time', concat(generate-id(..), '/', substring-after(local-name(), 'DISTANCE_INPUT'))), ',', '.') &gt; 0)]">
            <xsl:variable name="n" select="substring-after(local-name(), 'DISTANCE_INPUT')"/>
            <tr>
              <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="../CAR_NAME"/></xsl:call-template>
              <xsl:call-template name="input-name">
                <xsl:with-param name="n" select="$n"/>
                <xsl:with-param name="own" select="../INPUTS/*[local-name() = concat('INPUT', $n)]"/>
              </xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="."/></xsl:call-template>
              <xsl:call-template name="duration"><xsl:with-param name="value" select="key('input-time', concat(generate-id(..), '/', $n))"/></xsl:call-template>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
