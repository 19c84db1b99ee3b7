<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Private driving: the settings the server used, then one row per vehicle. -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-private"/>
      <xsl:with-param name="content">
        <table border="0" cellspacing="0" cellpadding="2">
          <tr><td><xsl:value-of select="$t-morning"/></td><td><b><xsl:value-of select="STOP_TIME"/></b></td></tr>
          <tr><td><xsl:value-of select="$t-evening"/></td><td><b><xsl:value-of select="START_TIME"/></b></td></tr>
          <tr><td><xsl:value-of select="$t-correction"/></td><td><b><xsl:value-of select="TIME_CORRECTION"/></b></td></tr>
          <tr>
            <td><xsl:value-of select="$t-only-holidays"/></td>
            <td><b><xsl:choose>
              <xsl:when test="string(PDH) = '0'"><xsl:value-of select="$t-no"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$t-yes"/></xsl:otherwise>
            </xsl:choose></b></td>
          </tr>
          <tr>
            <td valign="top"><xsl:value-of select="$t-holidays"/></td>
            <td><xsl:for-each select="PRIVATE_DAYS/DAY"><xsl:value-of select="."/><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></td>
          </tr>
        </table>
        <br/>
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-object"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-working-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-p-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-p-working"/></xsl:call-template>
          </tr>
          <xsl:for-each select="ROW">
            <tr>
              <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="CAR_NAME"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="DISTANCE"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="WORKING_TIME"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="P_DISTANCE"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="P_WORKING_TIME"/></xsl:call-template>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
